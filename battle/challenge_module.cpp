// Module 10, the agent challenge: its row of the module table and the
// hooks through which the arena fights another agent's figure, and the
// challenge a meeting on the zone map starts (zone/meeting.h).
#include "battle/battle.h"
#include "battle/challenge.h"
#include "core/modules.h"
#include "zone/meeting.h"

namespace {

void enter() { battlecall(BATTLE_SETUP, 0); }
void redraw_arena() { battlecall(BATTLE_REDRAW, 0); }
void turn(int direction) { battlecall(BATTLE_TURN, direction); }
void met() { battlecall(BATTLE_CHALLENGE, 0); }

const challenge_hooks kHooks = {
    loadchallengee, challenge_setup_figure, challenge_pose, challmenu1, chall_life, who_won, nullptr,
};

// The arena draws both figures itself, and a reset spends a challenge.
constexpr module_row kChallenge = {
    .number = MODULE_CHALLENGE,
    .radar = "Challenge",
    .keys = ALLOW_LEAVE,
    .walk = WALK_ARENA,
    .step_enters = true,
    .draws_agent = false,
    .message_col = 56,
    .menu_text = 93,
    .menu_style = 1,
    .spends = SPENDS_CHALLENGE,
    .enter = enter,
    .redraw = redraw_arena,
    .arena_step = turn,
};

}  // namespace

void challenge_register() {
  register_challenge_hooks(&kHooks);
  register_module(kChallenge);
  register_meeting_call(MEETING_CHALLENGE, met);
}
