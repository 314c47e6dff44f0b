// The trap between zone steps and the bonus a game pays.
#include "core/code.h"
#include "core/commands.h"
#include "core/events.h"
#include "core/loop.h"
#include "core/modules.h"
#include "core/player.h"
#include "platform/door/od.h"
#include "share/prompt.h"
#include "share/rank_rules.h"
#include "share/screen.h"
#include "trap/trap.h"

long trap_bonus(long score, int rank) { return calcamt(5, score, rank); }

bool trap_due(int traps_left, int moves, int battles_left, int game_mode) {
  if (traps_left <= 0 || moves != 18) return false;
  if (game_mode == 2)
    return (traps_left == 3 && battles_left == 16) || (traps_left == 2 && battles_left == 11) ||
           (traps_left == 1 && battles_left == 4);
  return traps_left == 1 && battles_left == 6;
}

void hit_trap() {
  // The chief tester's "@" may spring a trap anywhere, with none left today:
  // the agent comes back to the module it left.
  const int module = f4int(p_module);
  const int left = f4int(p_traplim);
  f4assign_int(p_traplim, left > 0 ? left - 1 : 0);
  f4assign_int(p_module, MODULE_TRAP);
  flushplayer();

  const long score = trap(f4long(p_trapsc));
  const long bonus = trap_bonus(score, f4int(p_rank));

  f4assign_int(p_module, module);
  f4assign_long(p_exper, f4long(p_exper) + score + bonus);
  f4assign_long(p_gleckles, f4long(p_gleckles) + score + bonus);
  if (score > f4long(p_trapsc)) f4assign_long(p_trapsc, score);

  clearset(17, 1);
  od_printf("Bonus Experience: %ld, Bonus Gleckles: %ld", bonus, bonus);
  anykey();
  flushplayer();
  redraw();
}

namespace {

bool trap_event() {
  if (!trap_due(f4int(p_traplim), movecounter, f4int(p_battle), shortgame)) return false;
  hit_trap();
  return true;
}

key_answer trap_key(int) {
  hit_trap();
  return KEY_DONE;
}

// The trap game plays outside the loop while p_module says 0, so that other
// nodes see where the agent is; a call that ends in it is stored on the
// zone map it left.
constexpr module_row kTrap = {.number = MODULE_TRAP, .resume = RESUME_ZONE};

}  // namespace

void trap_register() {
  register_module(kTrap);
  register_event(EVENT_TRAP, trap_event);
  register_key('@', trap_key);
}
