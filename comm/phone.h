// The node phone: three-line conversations to everybody ("says") or to one
// agent ("whispers") in the shared `phone` table, three consecutive records
// each, in record order. Every node polls the table between steps; the
// agent's read position (p_phonenum) says how many records it has passed.
// The table stays open for the run.
#pragma once

#include "platform/table/d4.h"

// Operations of phonecall.
enum {
  PHONE_OPEN = 1,    // open the table for the run (start-up)
  PHONE_MENU = 2,    // the phone menu (the command loop's "*")
  PHONE_POLL = 3,    // between steps: show the next conversation, if any
  PHONE_LOGON = 4,   // p_phonenum = the records now in the table
};

constexpr int kPhoneLine = 80;
constexpr int kPhoneLines = 3;

extern DATA4* phonetable;
extern FIELD4 *c_from, *c_to, *c_phone, *c_channel, *c_numlines;

// Per run, not stored: show new conversations while moving (1), wait after
// one is shown (0), the colour of the next speaker line (0 yellow, 1 cyan).
extern int screencalls;
extern int pausing;
extern int colorswitch;

void phonecall(int type);
void phone();
// mode 0 to everybody, 1 to one agent.
void phone_leave(int mode);
void phone_read();
void rewindphone();

// Appends one conversation of three lines from `from` to `to` (both
// blank-padded to 12, lines cut to 80) as three consecutive records, under
// the table's append lock, so that no other node's records come between
// them and no reader counts part of it.
void phone_send(const char* from, const char* to, const char lines[kPhoneLines][kPhoneLine + 1]);
