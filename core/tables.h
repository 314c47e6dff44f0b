// The one way the game opens a table of the game directory. open_table sets
// the opening mode on the run's code block, opens the table, binds the
// fields asked for, and puts the mode back as it found it, so that no
// opener inherits the mode of the one before. A table that cannot be opened,
// or that lacks a field asked for, ends the program through the table
// store's error exit, which names the file and the reason (on the console
// and in the door log). What the open mended in a damaged table (a file cut
// short, a header count that lagged) is told the same way, and play goes on.
//
//   FIELD4 *year, *day;
//   DATA4* maint = open_table("maint", TABLE_SHARED, {{&year, "m_year"}, {&day, "m_day"}});
#pragma once

#include <initializer_list>

#include "platform/table/d4.h"

enum table_mode {
  TABLE_READ_ONLY,  // shared, read-only: the content tables
  TABLE_SHARED,     // shared, read and write: every node at once
  TABLE_EXCLUSIVE,  // this program alone, read and write: the maintenance run
  TABLE_EXCLUSIVE_READ_ONLY,  // this program alone, read-only: the run's texts
};

struct field_binding {
  FIELD4** handle;
  const char* name;
};

DATA4* open_table(const char* name, table_mode mode,
                  std::initializer_list<field_binding> fields = {});
// A field of an open table by name (for names made at run time, such as a
// zone's column); ends the program as open_table does when it is missing.
FIELD4* bind_field(DATA4* table, const char* name);
