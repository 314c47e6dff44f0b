// The mission maps as modules 3 (a mission), 6 (the lair) and 9 (a key
// quest): their rows of the module table, the mission offer between steps
// and the chief tester's keys onto the maps.
#include "core/code.h"
#include "core/commands.h"
#include "core/events.h"
#include "core/loop.h"
#include "core/modules.h"
#include "core/move.h"
#include "core/player.h"
#include "core/talk.h"
#include "mission/mission.h"
#include "share/allowances.h"
#include "share/prompt.h"
#include "share/screen.h"
#include "share/world.h"

namespace {

// The agent's place on the zone map is kept while it plays a map, and only
// a step off the zone map stores it anew: coming from the center, the
// battle arena or another mission map, the position of that screen is no
// place on the zone map.
void keep_zone_position() {
  if (!mission_map_loaded() && length == ZONE_LENGTH && startrow == 1 && startcol == 0) assign_position();
}

void enter_mission() {
  f4assign_int(p_missflag, f4int(p_missflag) - 1);
  f4assign_int(p_tries, f4int(p_tries) + 1);
  keep_zone_position();
  missionstruct();
}

void enter_map() {
  keep_zone_position();
  missionstruct();
}

// Ten steps after a battle reset, with 13 battles left in the long game or
// 3 in the short one (seven of the day's fought), an agent with an offer
// left is offered a mission.
bool mission_offer() {
  const int battles = allowance_for(shortgame).battles - MISSION_OFFER_AFTER_BATTLES;
  if (f4int(p_missflag) <= 0 || movecounter != 10 || f4int(p_battle) != battles) return false;
  talk(13, 21, 1);
  if (yesorno(23, 1)) {
    f4assign_int(p_module, MODULE_MISSION);
    setmodule();
  } else {
    f4assign_int(p_missflag, f4int(p_missflag) - 1);
    clearset(21, 1);
    clearset(22, 1);
  }
  return true;
}

// "+", "&", "!": straight onto a mission, the lair or a key quest.
key_answer tester_map(int key) {
  f4assign_int(p_module, key == '+' ? MODULE_MISSION : key == '&' ? MODULE_LAIR : MODULE_KEYQUEST);
  setmodule();
  return KEY_DONE;
}

constexpr module_row kMission = {
    .number = MODULE_MISSION,
    .radar = "Mission",
    .keys = ALLOW_INVENTORY | ALLOW_PHONE | ALLOW_QUIT,
    .walk = WALK_MISSION,
    .entrance = true,
    .menu_text = 527,
    .enter = enter_mission,
    .redraw = redrawmiss,
    .step_check = do_mission,
    .cell_redraw = printmission,
    .tick = zapcounter,
};

constexpr module_row kLair = {
    .number = MODULE_LAIR,
    .radar = "Lab",
    .keys = ALLOW_INVENTORY | ALLOW_PHONE | ALLOW_QUIT,
    .walk = WALK_MISSION,
    .menu_text = 527,
    .enter = enter_map,
    .redraw = redrawmiss,
    .step_check = do_mission,
    .cell_redraw = printmission,
    .tick = zapcounter,
};

constexpr module_row kKeyQuest = {
    .number = MODULE_KEYQUEST,
    .radar = "Key Quest",
    .keys = ALLOW_INVENTORY | ALLOW_PHONE | ALLOW_QUIT,
    .walk = WALK_MISSION,
    .entrance = true,
    .menu_text = 527,
    .enter = enter_map,
    .redraw = redrawmiss,
    .step_check = do_mission,
    .cell_redraw = printmission,
    .tick = zapcounter,
};

}  // namespace

void mission_register() {
  register_module(kMission);
  register_module(kLair);
  register_module(kKeyQuest);
  register_event(EVENT_MISSION_OFFER, mission_offer);
  for (int key : {'+', '&', '!'}) register_key(key, tester_map);
}
