// The center as module 1: its row of the module table and its keys.
#include <cstring>

#include "center/center.h"
#include "core/commands.h"
#include "core/loop.h"
#include "core/modules.h"
#include "core/move.h"
#include "core/player.h"
#include "core/startup.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "share/prompt.h"
#include "share/screen.h"
#include "share/world.h"

namespace {

void enter() {
  previouszone = 0;
  centersetup();
}

// The exit in the center's bottom wall: the step that would land on it
// takes the agent back onto the zone map instead.
bool leave_south(int direction) {
  if (crow != 15) return false;
  if (!((direction == 2 && ccol == mcol) || (direction == 1 && ccol == mcol + 1) ||
        (direction == 3 && ccol == mcol - 1)))
    return false;
  od_set_cursor(19, 1);
  if (f4int(p_zapper) == 0 || f4long(p_waves) == 0) {
    talk(9, 19, 1);
    anykey();
    clearset(19, 1);
  }
  length = ZONE_LENGTH;
  f4assign_int(p_module, MODULE_ZONE);
  setmodule();
  return true;
}

key_answer room_letter(int key) {
  centercall(CENTER_ACTION, key);
  return KEY_DONE;
}

// C is a room's key while the agent stands in a room, else the sysop chat.
key_answer room_c(int key) {
  if (f4int(p_module) != MODULE_CENTER || std::strcmp(room_in, "0") == 0) return KEY_PASS;
  centercall(CENTER_ACTION, key);
  return KEY_DONE;
}

void load() { centerstruct(); }

constexpr module_row kCenter = {
    .number = MODULE_CENTER,
    .radar = "Center",
    .keys = ALLOW_WALKING | ALLOW_ROOMS,
    .hints = HINTS_CENTER,
    .resume = RESUME_CELL,
    .map_length = CENTER_LENGTH,
    .quit_costs = true,  // a night in the quarters
    .enter = enter,
    .redraw = redrawcenter,
    .step_check = do_center,
    .cell_redraw = printcenter,
    .leave_south = leave_south,
};

}  // namespace

void center_register() {
  register_start_step(START_CENTER, load);
  register_module(kCenter);
  for (int key : {'A', 'B', 'D', 'E', 'F', 'G', 'H', 'I'}) register_key(key, room_letter);
  register_key('C', room_c);
  center_rooms_register();
}
