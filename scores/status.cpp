// The status box at columns 55..78. Every value but the rank ends at column
// 77, just inside the frame.
#include "scores/status.h"

#include <initializer_list>

#include "core/loop.h"
#include "core/standing.h"
#include "core/player.h"
#include "platform/door/od.h"
#include "scores/ranks.h"
#include "share/screen.h"
#include "core/code.h"

// With left at 57 and base at 2, labels start at column 56 and the first line is row 2.
int left = 57;
int base = 2;

namespace {

constexpr int kLabel = 15, kValue = 14, kDanger = 12;

void at(int row, int col) { od_set_cursor(row, col); }

}  // namespace

void stat_box() {
  colormitem(kLabel);
  od_draw_box(55, 1, 78, 16);
  // Each separator is a tee at column 55, 22 dashes over columns 56 to 77 and a tee at 78, so it
  // joins the frame on both sides.
  for (int row : {3, 7, 11}) {
    at(row, 55);
    od_putch(0xC3);
    od_repeat(static_cast<char>(0xC4), 22);
    od_putch(0xB4);
  }
  stat_headers();
}

void stat_headers() {
  colormitem(kLabel);
  at(base, left - 1);
  od_printf("Rank:");
  // Twelve characters and the terminator: from column 66 a full alias ends at column 77.
  char alias[13];
  u4ncpy(alias, f4str(p_alias), sizeof alias);
  c4trim_n(alias, sizeof alias);
  at(base, left + 9);
  od_disp_str(alias);  // typed by the caller: shown as data, colour codes inert
  colormitem(kLabel);
  at(base + 2, left - 1);
  od_printf("Life/Max:");
  at(base + 3, left - 1);
  od_printf("`b y`[`b g`L`b y`]`b w`ife Capsules:");
  colormitem(kLabel);
  at(base + 4, left - 1);
  od_printf("Wave Blasts:");
  at(base + 6, left - 1);
  od_printf("Gleckles:");
  at(base + 7, left - 1);
  od_printf("Shares:");
  at(base + 8, left - 1);
  od_printf("Experience:");
  // Screens that do not use the battle and challenge lines show none.
  at(base + 12, left - 1);
  od_repeat(' ', 21);
  at(base + 13, left - 1);
  od_repeat(' ', 21);
  bottommenu();
  // Comes last because a promotion inside it waits for a key; the labels and the menu are drawn by
  // then.
  stat_values();
}

// The order matters: score_exper() may promote the agent, which redraws the rank over the number
// printed here and can raise p_maxlife, so score_life() has to follow it to show the new maximum.
void stat_values() {
  colormitem(kValue);
  at(base, left + 6);
  od_printf("%2d", f4int(p_rank));
  at(base + 7, left + 10);
  od_printf(" %10ld", f4long(p_shares));
  score_exper();
  score_gleckles();
  score_life();
  score_waves();
}

// The number is drawn before rank_increase() runs, so redrawing the experience can also bring
// messages and key waits.
void score_exper() {
  colormitem(kValue);
  at(base + 8, left + 10);
  od_printf(" %10ld", f4long(p_exper));
  rank_increase();
}

void score_gleckles() {
  colormitem(kValue);
  at(base + 6, left + 10);
  od_printf(" %10ld", f4long(p_gleckles));
}

void score_life() {
  colormitem(kValue);
  at(base + 2, left + 14);
  od_printf("%3d/%3d", f4int(p_life), f4int(p_maxlife));
  at(base + 3, left + 18);
  od_printf("%3d", f4int(p_lifecaps));
}

void score_waves() {
  colormitem(kValue);
  at(base + 4, left + 12);
  od_printf("%9ld", f4long(p_waves));
}

void score_battles() {
  colormitem(kValue);
  at(base + 12, left - 1);
  od_printf("Battles Remaining:  %2d", f4int(p_battle));
}

void score_challs() {
  colormitem(kValue);
  at(base + 13, left - 1);
  od_printf("Challenges Remain:  %2d", f4int(p_challs));
}

// Mode 2 overwrites the number mode 1 left: the label and its blanks fill 19 columns from 56, so
// the digits start at 75, which is left + 18. Other modes draw nothing.
void score_quota(int mode) {
  colormitem(kValue);
  if (mode == 1) {
    at(base + 11, left - 1);
    od_printf("Gleckle Quota:     %3d", f4int(p_quota));
  } else if (mode == 2) {
    at(base + 11, left + 18);
    od_printf("%3d", f4int(p_quota));
  }
}

void score_zones() {
  colormitem(kDanger);
  at(base + 10, left - 1);
  od_printf("Map/Danger:     %3d/%2d", f4int(p_zone), difficulty);
}

void status_register() {
  register_standing(STANDING_LIFE, score_life);
  register_standing(STANDING_GLECKLES, score_gleckles);
  register_standing(STANDING_EXPER, score_exper);
  register_standing(STANDING_WAVES, score_waves);
  register_standing(STANDING_BATTLES, score_battles);
  register_standing(STANDING_CHALLS, score_challs);
}
