// The droid battles as modules 4 (a droid met on the zone map) and 5 (Dr.
// Xybor's door): their rows of the module table, the "Y" key and the
// battle offer between steps.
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

// A droid met on the zone map: one of the day's battles.
constexpr module_row kBattle = {
    .number = MODULE_BATTLE,
    .radar = "Battle",
    .keys = ALLOW_LEAVE,
    .walk = WALK_ARENA,
    .message_col = 56,
    .menu_text = 93,
    .menu_style = 1,
    .enter = enter,
    .redraw = redraw_arena,
    .arena_step = turn,
};

// Dr. Xybor's door: entered by a step, and no battle of the day spent.
constexpr module_row kDoorBattle = {
    .number = MODULE_DOORBATTLE,
    .radar = "Xybor's Droid",
    .keys = ALLOW_LEAVE,
    .walk = WALK_ARENA,
    .step_enters = true,
    .message_col = 56,
    .menu_text = 93,
    .menu_style = 1,
    .spends = SPENDS_NOTHING,
    .enter = enter,
    .redraw = redraw_arena,
    .arena_step = turn,
};

}  // namespace

void battle_register() {
  register_module(kBattle);
  register_module(kDoorBattle);
  register_key('Y', leave);
  register_event(EVENT_BATTLE_OFFER, offer);
}
