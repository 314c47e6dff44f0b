// The trap game's screen and its cycle.
#include <cstdio>

#include "core/talk.h"
#include "platform/door/od.h"
#include "share/screen.h"
#include "share/timing.h"
#include "trap/trap.h"
#include "trap/tunnel.h"

namespace {

constexpr int kRow = 10;          // the tunnel's row
constexpr char kWall = '\xF7';    // ≈
constexpr char kBlock = '\xDB';   // █
constexpr char kAgent = '\x02';   // ☻
constexpr int kWallColour = 202;  // light green on red, flashing
constexpr int kBlockColour = 64;  // black on red
constexpr int kAgentColour = 11;  // light cyan

void band(int row) {
  od_set_cursor(row, 1);
  od_set_attrib(kWallColour);
  od_repeat(kWall, 80);
}

void run(char glyph, int count, int attribute) {
  if (count <= 0) return;
  od_set_attrib(attribute);
  od_repeat(glyph, static_cast<unsigned char>(count));
}

// The tunnel from the left wall to the right one; the columns outside keep
// the band or an earlier wall, which look the same.
void draw_tunnel(const tunnel& t) {
  od_set_cursor(kRow, 1);
  SpaceRight(t.left - 1);
  run(kWall, 1, kWallColour);
  run(kBlock, t.agent - t.left - 1, kBlockColour);
  run(kAgent, 1, kAgentColour);
  run(kBlock, t.right - t.agent - 1, kBlockColour);
  run(kWall, 1, kWallColour);
}

// 0..99
int die() { return randnum(100) - 1; }

}  // namespace

void SpaceRight(int n) {
  if (n <= 0) return;
  char sequence[8];
  std::snprintf(sequence, sizeof sequence, "\x1b[%02dC", n < 99 ? n : 99);
  od_disp_emu(sequence, true);
}

long trap(long best) {
  colorback(0);
  colormitem(12);
  clearscreen(1);
  talk(281, 14, 4);
  colormitem(0);
  randomize();

  colormitem(10);
  od_set_cursor(6, 1);
  od_printf("Your High Trap Score: %4ld /", best);
  band(9);
  band(10);
  band(11);

  tunnel t;
  draw_tunnel(t);
  colormitem(14);
  talk(283, 23, 8);
  od_get_answer("\r\n");

  long score = 0;
  for (;;) {
    const long start = StartTimer();
    draw_tunnel(t);
    for (int key = od_get_key(false); key != 0; key = od_get_key(false)) tunnel_key(t, key);
    const int turn = die();
    const int side = tunnel_narrows(t) ? die() : 0;
    if (tunnel_move(t, turn, side)) {
      colormitem(7);
      colorback(8);  // grey, flashing
      clearscreen(13);
      talk(284, 16, 1);
      od_printf("%ld EXPERIENCE!", score);
      talk(285, 21, 1);
      od_get_answer("\r\n");
      colorback(0);
      return score;
    }
    WaitForTimerToElapse(start, 1);
    score += 1;
    // The count in the colour of its line, not in the wall's colour the
    // tunnel left set.
    colormitem(10);
    od_set_cursor(6, 31);
    od_printf(" %4ld", score);
    od_disp_str("\r\n");
  }
}
