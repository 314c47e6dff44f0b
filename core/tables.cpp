/*
 * Opens a table under a mode set briefly on the shared code block, then resolves field names into
 * the caller's handles; failures end the program instead of returning null.
 */
#include "core/tables.h"

#include "core/code.h"
#include "platform/door/od.h"

FIELD4* bind_field(DATA4* table, const char* name) {
  FIELD4* field = d4field(table, name);
  if (field == nullptr) {
    // Keeps an error already recorded (negative); otherwise sets one, so that e4exit_test has
    // something to act on.
    if (code.error_code >= 0) e4set(&code, e4field);
    e4exit_test(&code);
  }
  return field;
}

DATA4* open_table(const char* name, table_mode mode, std::initializer_list<field_binding> fields) {
  const int access_mode = code.access_mode;
  const int read_only = code.read_only;
  const bool exclusive = mode == TABLE_EXCLUSIVE || mode == TABLE_EXCLUSIVE_READ_ONLY;
  code.access_mode = exclusive ? OPEN4DENY_RW : OPEN4DENY_NONE;
  code.read_only = mode == TABLE_READ_ONLY || mode == TABLE_EXCLUSIVE_READ_ONLY ? 1 : 0;
  DATA4* table = d4open(&code, name);
  code.access_mode = access_mode;
  code.read_only = read_only;
  // Comes before the first use of table, which a failed open leaves unusable.
  e4exit_test(&code);
  if (*d4mended(table)) od_log_notice(d4mended(table));
  for (const field_binding& f : fields) *f.handle = bind_field(table, f.name);
  return table;
}
