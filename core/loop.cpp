// The command loop: one key at a time, acted on by the agent's module.
#include "core/loop.h"

#include "core/code.h"
#include "core/events.h"
#include "core/player.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "share/prompt.h"
#include "share/rank_rules.h"
#include "share/screen.h"
#include "share/timing.h"

int movecounter = 0;
int dobattle = 0;
int doroam = 0;
int previouszone = 0;

// The flush comes before the enter hook, so the record, with any new p_module, is written before
// the module draws or moves the table. A caller assigns p_module first: the row is looked up from
// that field.
void setmodule() {
  flushplayer();
  const module_row& row = current_module();
  if (row.enter) row.enter();
}

void redraw() {
  if (editmode == 1) {
    clearscreen(1);
    return;
  }
  const module_row& row = current_module();
  if (row.redraw) row.redraw();
}

void bottommenu() {
  colorback(0);
  const module_row& row = current_module();
  if (row.menu_style == 1)
    talk(row.menu_text, 23, 1);
  else
    talk3(row.menu_text, 23, 1);
}

void help() { showtext("HELP.TXT"); }

// The price comes whole from the gleckles in hand or whole from p_shares, never split. At a cost
// of 300, with 200 in hand and 250 in p_shares, the answer is 0 and nothing is taken.
int quitzap() {
  if (!current_module().quit_costs) return 1;
  long cost = calcamt(100, 25, f4int(p_rank));
  talk(17, 17, 1);
  clearset(19, 1);
  od_printf("of `b r`%ld `b g`gleckles for staying in the quarters?", cost);
  int result = 0;
  if (yesorno(20, 1) == 0) {
    talk(18, 20, 1);
    talk(20, 21, 1);
  } else if (f4long(p_gleckles) >= cost) {
    f4assign_long(p_gleckles, f4long(p_gleckles) - cost);
    talk(198, 20, 1);
    od_printf("`b y`%ld `b bl`gleckles.", cost);
    result = 1;
  } else if (f4long(p_shares) >= cost) {
    f4assign_long(p_shares, f4long(p_shares) - cost);
    talk(199, 20, 1);
    od_printf("`b y`%ld `b g`gleckles from your account.", cost);
    result = 1;
  } else {
    talk(19, 20, 1);
    talk(20, 22, 1);
  }
  anykey();
  clearscreen(17);
  bottommenu();
  return result;
}

void gameloop() {
  const module_row& row = current_module();
  if (row.tick) {
    row.tick();
  } else if (row.battle_steps && f4int(p_battle) > 0) {
    movecounter += 1;
    // An equality test, so the offer comes on one step only: with dobattle 46, the step that makes
    // the count 46 runs it and the step to 47 does not.
    if (movecounter == dobattle) run_event(EVENT_BATTLE_OFFER);
  }
  // The step event may have left the module (a battle offer taken).
  if (current_module().zone_events) {
    run_event(EVENT_ROAMING);
    // At most one of the three takes effect: a trap that reports nonzero skips Venus, and either
    // one skips the mission offer.
    if (!run_event(EVENT_TRAP) && !run_event(EVENT_VENUS)) run_event(EVENT_MISSION_OFFER);
  }
  run_event(EVENT_PHONE);
}

void playgame() {
  e4set(&code, 0);
  randomize();
  // Two draws rather than one make counts near the middle, about 46, likelier than 22 or 70.
  dobattle = 20 + randnum(25) + randnum(25);
  for (;;) {
    // Drops keys typed ahead during the last command, so a held key does not queue up further
    // steps.
    od_clear_keybuffer();
    if (f4int(p_rank) <= 5) NewAgent();
    od_set_cursor(22, 1);
    int key = od_get_key(true);
    command_key(key);
  }
}
