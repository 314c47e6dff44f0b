// The start rows of the module table: the facts of the command loop about
// each module number. The areas add the behaviour (see modules.h).
#include "core/modules.h"

#include <cstdio>

#include "core/player.h"
#include "share/fault.h"

namespace {

module_row start_row(int number) {
  module_row row;
  row.number = number;
  switch (number) {
    case MODULE_CENTER:
      row.radar = "Center";
      row.keys = ALLOW_WALKING | ALLOW_ROOMS;
      break;
    case MODULE_ZONE:
      row.radar = "Zone";
      row.keys = ALLOW_WALKING | ALLOW_ZONEPACK;
      row.menu_text = 195;
      break;
    case MODULE_MISSION:
    case MODULE_LAIR:
    case MODULE_KEYQUEST:
      row.radar = number == MODULE_MISSION ? "Mission" : number == MODULE_LAIR ? "Lab" : "Key Quest";
      row.keys = ALLOW_INVENTORY | ALLOW_PHONE | ALLOW_QUIT;
      row.walk = WALK_MISSION;
      row.entrance = number != MODULE_LAIR;
      row.menu_text = 527;
      break;
    case MODULE_BATTLE:
    case MODULE_DOORBATTLE:
    case MODULE_CHALLENGE:
      row.radar = number == MODULE_BATTLE        ? "Battle"
                  : number == MODULE_DOORBATTLE ? "Xybor's Droid"
                                                : "Challenge";
      row.keys = ALLOW_LEAVE;
      row.walk = WALK_ARENA;
      row.step_enters = number != MODULE_BATTLE;
      row.draws_agent = number != MODULE_CHALLENGE;
      row.message_col = 56;
      row.menu_text = 93;
      row.menu_style = 1;
      break;
    case MODULE_UNASSIGNED:
      row.keys = ALLOW_QUIT;
      break;
    default:
      break;
  }
  return row;
}

struct module_table {
  module_row rows[MODULE_NUMBERS];
  module_row blank;
  module_table() {
    for (int i = 0; i < MODULE_NUMBERS; ++i) rows[i] = start_row(i);
  }
};

module_table& table() {
  static module_table t;
  return t;
}

}  // namespace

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
  table().rows[row.number] = row;
}

const module_row& current_module() {
  return module_at(p_module != nullptr ? f4int(p_module) : -1);
}

bool battle_module(int module) {
  return module >= 0 && module < MODULE_NUMBERS && module_at(module).walk == WALK_ARENA;
}

bool mission_module(int module) {
  return module >= 0 && module < MODULE_NUMBERS && module_at(module).walk == WALK_MISSION;
}
