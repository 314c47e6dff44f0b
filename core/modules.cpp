// The module table: the areas' rows, over a blank row for every number
// (see modules.h).
#include "core/modules.h"

#include <cstdio>

#include "core/player.h"
#include "share/fault.h"

namespace {

// Module 7, which no area owns: an agent stored there is sent to the
// center at login; the loop allows only Q in it.
constexpr module_row kUnassigned = {.number = MODULE_UNASSIGNED, .keys = ALLOW_QUIT};

struct module_table {
  module_row rows[MODULE_NUMBERS];
  module_row blank;
  module_table() {
    // Walking keys and no behaviour, until an area registers its row.
    for (int i = 0; i < MODULE_NUMBERS; ++i) rows[i].number = i;
    rows[MODULE_UNASSIGNED] = kUnassigned;
  }
};

// The table is built on the first call, so its start rows are in place before any registration can
// change one.
module_table& table() {
  static module_table t;
  return t;
}

}  // namespace

// The caller gets a copy: changes to it take effect only through register_module.
module_row module_row_for(int number) { return module_at(number); }

const module_row& module_at(int number) {
  module_table& t = table();
  if (number < 0 || number >= MODULE_NUMBERS) return t.blank;
  return t.rows[number];
}

void register_module(const module_row& row) {
  if (row.number < 0 || row.number >= MODULE_NUMBERS) {
    char line[64];
    std::snprintf(line, sizeof line, "module table: no row %d", row.number);
    program_fault(line);
    return;
  }
  // The whole row is overwritten, so one not begun from module_row_for loses the start facts such
  // as keys and radar.
  table().rows[row.number] = row;
}

// The reference stays with the row chosen now; after p_module changes, call again to get the new
// module's row.
const module_row& current_module() {
  return module_at(p_module != nullptr ? f4int(p_module) : -1);
}

// The answer follows the walk of the registered row, so a new module with WALK_ARENA counts as a
// battle without a change here.
bool battle_module(int module) {
  return module >= 0 && module < MODULE_NUMBERS && module_at(module).walk == WALK_ARENA;
}

bool mission_module(int module) {
  return module >= 0 && module < MODULE_NUMBERS && module_at(module).walk == WALK_MISSION;
}
