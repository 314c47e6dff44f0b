// The menus of the center's rooms, shown from column 32 beside the map.
#include "center/center.h"
#include "center/rooms.h"
#include "core/move.h"
#include "core/player.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "share/cells.h"
#include "share/prompt.h"
#include "share/screen.h"

namespace {

// Draws and clears the text beside the map. centermenu turns the agent's position into a cell and
// hands its room code to the room table, which calls back commandmenu for the lobby.
constexpr int kMenuCol = 32;

}  // namespace

void clearline() { od_repeat(' ', 23); }

void clearcenter() {
  for (int row = 1; row <= 16; ++row) {
    // Starting one column left of the menu, the 23 blanks cover columns 31 to 53.
    od_set_cursor(row, kMenuCol - 1);
    clearline();
  }
  od_set_cursor(18, 1);
}

void commandmenu() {
  colormitem(14);
  talk2(159, 2, kMenuCol);
  if (f4int(p_zapper) == 0 || f4long(p_waves) == 0) talk2(160, 6, kMenuCol);
  talk2(161, 15, kMenuCol);
  movement(kMenuCol);
}

void centermenu() {
  colormitem(14);
  m_num = gorec(crow, ccol, 1, CENTER_LENGTH, 0);
  if (m_num < 0 || m_num >= centermax) return;
  draw_room_menu(center[m_num].room[0]);
}

void tryagain() { bank_notice(164); }

void bank_notice(int number) {
  // The question's lines (rows 11 to 13) and the amount typed (row 14) go
  // before the notice takes their place.
  for (int row = 11; row <= 14; ++row) {
    od_set_cursor(row, kMenuCol);
    clearline();
  }
  talk2(number, 12, kMenuCol);
  anykey();
  for (int row = 12; row <= 14; ++row) {
    od_set_cursor(row, kMenuCol);
    clearline();
  }
}
