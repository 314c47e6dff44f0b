// The droid battles as modules 4 (a droid met on the zone map) and 5 (Dr.
// Xybor's door): their rows of the module table, the "Y" key and the
// battle offer between steps.
#include <initializer_list>

#include "battle/battle.h"
#include "core/commands.h"
#include "core/events.h"
#include "core/loop.h"
#include "core/modules.h"
#include "core/player.h"

namespace {

void enter() { battlecall(BATTLE_SETUP, 0); }
void redraw_arena() { battlecall(BATTLE_REDRAW, 0); }
void turn(int direction) { battlecall(BATTLE_TURN, direction); }

key_answer leave(int) {
  battlecall(BATTLE_LEAVE, 0);
  return KEY_DONE;
}

bool offer() {
  battle_offer_step();
  return true;
}

}  // namespace

void battle_register() {
  for (int number : {MODULE_BATTLE, MODULE_DOORBATTLE}) {
    module_row row = module_row_for(number);
    row.enter = enter;
    row.redraw = redraw_arena;
    row.arena_step = turn;
    register_module(row);
  }
  register_key('Y', leave);
  register_event(EVENT_BATTLE_OFFER, offer);
}
