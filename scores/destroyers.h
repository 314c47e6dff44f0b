// The destroyers roll: every capture of Dr. Xybor, a snapshot of the captor's
// standing appended to the shared `destroys` table and listed in the order
// of its d_exper tag ("XYBOR HEADS!! DR. XYBOR DESTROYERS"). Entries are
// only added; the table is opened and closed by each operation, so a capture
// on one node is on every node's roll at once.
#pragma once

#include "platform/table/d4.h"

extern DATA4* destroys;
extern FIELD4 *d_alias, *d_day, *d_month, *d_year, *d_rank, *d_exper, *d_mission, *d_tries, *d_trapsc;

// Opens `destroys` for reading and writing, binds the fields, selects tag
// d_exper, top; a table that cannot be opened ends the program.
void opendestroys();
void closedestroys();
// Appends the current agent (alias, date of the last daily update, rank,
// experience, missions, tries, best trap score). Nothing is shown.
void make_destroyer();
// The roll, or "NO XYBOR DESTROYERS YET!" over the caller's screen.
void destroyers();

// The operations of destroycall. A number it does not know is a program
// fault (share/fault.h).
enum destroy_operation { DESTROY_ADD = 1, DESTROY_SHOW = 2 };
void destroycall(int type);
