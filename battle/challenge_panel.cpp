// The side panel of a challenge: both agents' aliases, zappers and life,
// the caller's waves; the other agent's waves cost it nothing.
#include "battle/battle.h"
#include "battle/challenge.h"
#include "core/loop.h"
#include "core/player.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "share/screen.h"
#include "share/typed.h"

namespace {

// An alias read from the shared table is shown as data.
void show_alias(int row, const char* alias) {
  char shown[13];
  typed_copy(shown, alias, 12);
  od_set_cursor(row, 56);
  show_typed(shown);
}

}  // namespace

void chall_life() {
  colormitem(14);
  od_set_cursor(3, 56);
  od_printf("Life: %16d", f4int(p_life));
  od_set_cursor(10, 56);
  od_printf("Life: %16d", droidlife);
  od_set_cursor(5, 56);
  od_printf("Waves: %15ld", f4long(p_waves));
}

void challmenu1() {
  od_draw_box(55, 1, 78, 16);
  od_draw_box(1, 1, 54, screenlength);
  od_set_cursor(8, 55);
  od_putch(195);
  od_repeat(static_cast<char>(196), 22);
  od_putch(180);
  talk3(140, 22, 1);
  bottommenu();
  show_alias(2, playeralias);
  od_set_cursor(4, 56);
  od_printf("`b y`Weapon Damage: `b r`%7d", shots);
  show_alias(9, challengee);
  od_set_cursor(11, 56);
  od_printf("`b y`Weapon Damage: `b r`%7d", shots2);
  od_set_cursor(12, 56);
  od_printf("`b y`Waves:       `b r`Unlimited");
  chall_life();
}
