// The Venus encounter.
#include "venus/venus.h"

#include "core/code.h"
#include "core/commands.h"
#include "core/events.h"
#include "core/loop.h"
#include "core/player.h"
#include "core/standing.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "share/prompt.h"
#include "share/screen.h"
#include "share/timing.h"

namespace {

constexpr int kPrice = 20;  // romance points

// value + add, held at `cap`; a value a sysop's tool set above the cap is
// left as it is.
long capped(long value, long add, long cap) {
  // With a cap of 9999, 9800 + 400 becomes 9999, while 10050 comes back unchanged.
  if (value >= cap) return value;
  return value + add > cap ? cap : value + add;
}

// romance() sets p_venus to 0, so a later step with the same counts finds nothing due.
bool venus_event() {
  if (!venus_due(f4int(p_venus), movecounter, f4int(p_battle), shortgame)) return false;
  romance();
  return true;
}

// Does not ask venus_due(), so the key works at any step count and even with p_venus at 0.
key_answer venus_key(int) {
  romance();
  return KEY_DONE;
}

}  // namespace

bool venus_due(int venus, int moves, int battles_left, int game_mode) {
  // Exact matches, not thresholds: step 5 with 9 battles left in mode 2, with 1 left in any other
  // mode.
  return venus > 0 && moves == 5 && battles_left == (game_mode == 2 ? 9 : 1);
}

standing_value venus_reward(int r) {
  switch (r) {
    case 1:
      f4assign_long(p_gleckles, f4long(p_gleckles) + 2000);
      return STANDING_GLECKLES;
    case 2:
      // A quarter more in whole numbers: 1003 gains 250 and becomes 1253.
      f4assign_long(p_exper, f4long(p_exper) + f4long(p_exper) / 4);
      return STANDING_EXPER;
    case 3:
      f4assign_long(p_waves, capped(f4long(p_waves), 400, 9999));
      return STANDING_WAVES;
    case 4:
      f4assign_int(p_maxlife, f4int(p_maxlife) + 4);
      // Read after the raise, so life fills to the new maximum: a maximum of 30 leaves both at 34.
      f4assign_int(p_life, f4int(p_maxlife));
      return STANDING_LIFE;
    case 5:
      f4assign_int(p_challs, f4int(p_challs) + 3);
      return STANDING_CHALLS;
    case 6:
      f4assign_int(p_battle, f4int(p_battle) + 5);
      return STANDING_BATTLES;
    default:
      f4assign_int(p_lifecaps, static_cast<int>(capped(f4int(p_lifecaps), 400, 999)));
      return STANDING_LIFE;
  }
}

void romance() {
  clearscreen(1);
  // Spent before the offer, so refusing it or lacking the points uses up the encounter too.
  f4assign_int(p_venus, 0);
  const bool pausing = od_control.page_pausing;
  od_control.page_pausing = false;
  od_send_file("VENUS0.ANS");
  od_control.page_pausing = pausing;
  talk2(122, 2, 48);
  yes(20, 3);
  if (f4int(p_romance) >= kPrice) {
    talk2(123, 16, 47);
    anykey();
    talk2(124, 20, 3);
    if (yesorno(21, 3)) {
      randomize();
      const int r = randnum(7);
      pause(r);
      // The check against kPrice keeps this from going below 0: exactly 20 points leave 0.
      f4assign_int(p_romance, f4int(p_romance) - kPrice);
      clearscreen(20);
      const standing_value line = venus_reward(r);
      talk2(125 + r, 21, 3);  // texts 126 to 132
      anykey();
      show_standing(line);
    }
    // Reached after a gift and after a refusal alike.
    talk2(133, 22, 3);
  } else {
    talk2(134, 20, 3);
  }
  anykey();
  clearscreen(1);
  talk2(135, 17, 3);
  anykey();
  redraw();
}

void venus_register() {
  register_event(EVENT_VENUS, venus_event);
  register_key('=', venus_key);
}
