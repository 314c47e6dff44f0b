#include "scores/ranks.h"

#include "core/loop.h"
#include "core/player.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "scores/status.h"
#include "share/prompt.h"
#include "share/screen.h"

void rank_increase() {
  for (;;) {
    const int rank = f4int(p_rank);
    if (f4long(p_exper) < rank_threshold(rank)) return;
    f4assign_int(p_rank, rank + 1);
    if (f4int(p_maxlife) <= 997) f4assign_int(p_maxlife, f4int(p_maxlife) + 4);
    colorback(8);
    talk(271, 19, 1);
    colormitem(14);
    od_set_cursor(base, left + 5);
    od_printf("%3d", rank + 1);
    flushplayer();
    anykey();
    clearset(19, 1);
    colorback(0);
    bottommenu();
  }
}

void docked() {
  const long amount = calcamt(50, 25, f4int(p_rank));
  colormitem(14);
  colorback(8);
  if (f4long(p_exper) >= amount) {
    talk2(273, 19, 3);
    od_printf("%ld points!", amount);
    f4assign_long(p_exper, f4long(p_exper) - amount);
  } else {
    talk2(274, 19, 3);
    f4assign_long(p_exper, 0);
  }
  colorback(0);
  score_exper();
}

void demote() {
  if (f4long(p_exper) > 0) docked();
  colormitem(14);
  colorback(8);
  // Over the battle's arena: printed in place, so that the frame and the
  // side panel beside it stay.
  talk2(272, 18, 3);
  colormitem(14);
  colorback(0);
}

namespace {

void threshold_page() {
  clearscreen(1);
  od_set_cursor(1, 1);
  colormitem(15);
}

}  // namespace

void rank_scores() {
  // Three pages, each from the top of a cleared screen: ranks 2 to 21, 22
  // to 41 and 42 to 50, each followed by a pause on row 23, so that no line
  // runs past the screen's last row.
  threshold_page();
  od_printf("%2d / %10ld\n\r", 2, 2000L);
  for (int i = 2; i <= 49; ++i) {
    od_printf("%2d / %10ld\n\r", i + 1, static_cast<long>(i) * i * 1000);
    if (i == 20 || i == 40) {
      anykey();
      threshold_page();
    }
  }
  anykey();
  redraw();
}
