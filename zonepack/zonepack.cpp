// The zone pack's counts and its menu.
#include "zonepack/zonepack.h"

#include <cstdlib>

#include "center/store.h"
#include "comm/message.h"
#include "core/commands.h"
#include "core/loop.h"
#include "core/modules.h"
#include "core/player.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "scores/rankings.h"
#include "share/prompt.h"
#include "share/screen.h"
#include "share/world.h"
#include "zone/zone.h"

namespace {

// Clears from col onward before printing, so a row's left count has to be drawn before its right
// one.
void show_count(FIELD4* field, int row, int col) {
  clearset(row, col);
  od_printf("`b r`%3d", f4int(field));
}

// Takes one use of a gadget: true when one was left.
bool use(FIELD4* field) {
  if (f4int(field) <= 0) return false;
  f4assign_int(field, f4int(field) - 1);
  return true;
}

key_answer zonepack_key(int) {
  zonepak(1);
  return KEY_DONE;
}

// The lab screen shows the counts as the store does.
void lab_counts() { zonepak(2); }

}  // namespace

void drmap() {
  // Page pausing is off only while the map is sent, so no pause prompt breaks into the picture;
  // the caller's setting is then put back.
  const bool pausing = od_control.page_pausing;
  od_control.page_pausing = false;
  od_send_file("DRMAP.ANS");
  od_control.page_pausing = pausing;
  anykey2();
  redraw();
}

// Does not check that a teleport is left: zonepak2 does that before calling.
void teleport() {
  clearscreen(18);
  talk(53, 17, 1);
  // Three digits and the terminator fill the buffer; an empty answer reads as 0 and calls the
  // teleport off.
  char answer[4] = "";
  od_input_str(answer, 3, '0', '9');
  const int zone = std::atoi(answer);
  if (teleport_closed(zone) || zone > MAXZONES) {
    talk(54, 17, 1);
    anykey();
  }
  if (zone <= 0 || teleport_closed(zone) || zone > MAXZONES) {
    clearscreen(17);
    bottommenu();
    return;
  }
  // The use is taken only here, after the refusals, so a cancelled or refused request costs
  // nothing.
  f4assign_int(p_tele, f4int(p_tele) - 1);
  if (zone == 1) {
    // The center; walking out, the agent stands outside its door.
    f4assign_int(p_zone, 1);
    // Reads p_zone, so the zone has to be assigned first.
    zonecall(ZONE_DIFFICULTY);
    f4assign_int(p_module, MODULE_CENTER);
    f4assign_int(p_position, START_CELL);
    setmodule();
    return;
  }
  // The agent's present cell is passed on, so it lands at the same place on the new map when that
  // cell can be reached and is free.
  const landing at = teleport_landing(zone_layouts(), f4int(p_keyquest), zone, f4int(p_position));
  // A different zone came back because the one asked for has no cell to land on; the agent is told
  // before moving.
  if (at.zone != zone) {
    talk(371, 17, 1);
    anykey();
  }
  f4assign_int(p_zone, at.zone);
  f4assign_int(p_position, at.cell);
  f4assign_int(p_module, MODULE_ZONE);
  setmodule();
}

void zonepak(int mode) {
  talk(200, 18, 1);
  show_count(p_map, 18, 17);
  show_count(p_tele, 19, 17);
  show_count(p_scan, 20, 17);
  show_count(p_radar, 18, 47);
  show_count(p_invis, 19, 47);
  show_count(p_transmit, 20, 47);
  talk2(201, 18, 30);
  if (mode != 1) return;
  FIELD4* const counts[] = {p_map, p_tele, p_scan, p_radar, p_invis, p_transmit};
  // The first count above 0 opens the menu once; with all six at 0 the counts are just shown.
  for (FIELD4* count : counts)
    if (f4int(count) > 0) {
      zonepak2();
      clearset(21, 1);
      return;
    }
}

void zonepak2() {
  // Choices store their success in done, so picking a gadget with none left asks again, while a
  // used one ends the menu.
  for (bool done = false; !done;) {
    talk(137, 21, 1);
    clearset(22, 1);
    switch (od_get_answer("0123456")) {
      case '0':
        done = true;
        break;
      case '1':
        if ((done = use(p_map))) drmap();
        break;
      case '2':
        // Only looks at the count, because teleport takes the use itself; calling use here would
        // charge twice.
        if ((done = f4int(p_tele) > 0)) teleport();
        break;
      case '3':
        talk(138, 21, 1);
        anykey();
        bottommenu();
        break;
      case '4':
        if ((done = use(p_radar))) scanner(1);
        break;
      case '5':
        // Invisibility already in force spends nothing and returns to the menu.
        if (f4int(p_invis2) == 1) {
          talk(202, 21, 1);
          anykey();
          bottommenu();
        } else if ((done = use(p_invis))) {
          f4assign_int(p_invis2, 1);
          talk(139, 21, 1);
          anykey();
        }
        break;
      case '6':
        if ((done = use(p_transmit))) messagecall(MESSAGE_LEAVE);
        break;
    }
  }
  bottommenu();
}

void zonepack_register() {
  register_key('Z', zonepack_key);
  register_lab_display(lab_counts);
}
