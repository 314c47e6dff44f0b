// The center grid: loaded once from layout 0 of the `mission` table, drawn
// and redrawn, and the step check with the rooms' menus.
#include <cstring>

#include "center/center.h"
#include "core/move.h"
#include "mission/mission.h"
#include "platform/door/od.h"
#include "scores/status.h"
#include "share/cells.h"
#include "share/screen.h"
#include "core/code.h"

centercell center[CENTER_CELLS];
int centermax = CENTER_CELLS;
int mcol = CENTER_EXIT_COLUMN;

char room_in[2] = "0";
char prev_room_in[2] = " ";
int ccnum = 0;
int battleover = 0;

namespace {

int center_color(unsigned char glyph) {
  if (glyph == 1) return 10;    // a keeper
  if (glyph == '/') return 14;  // a doorway
  return 15;
}

void draw_cells() {
  for (m_num = 0; m_num < centermax; ++m_num) {
    if (center[m_num].glyph[0] == ' ') continue;
    printcenter();
  }
}

// Where the agent wakes after a lost battle, and where it stands on entry:
// the cell above the exit.
constexpr int kDefeatedRow = 8, kDefeatedCol = 10, kEntryRow = 15;

}  // namespace

void assigncenter() {
  length = CENTER_LENGTH;
  startrow = 1;
  startcol = 0;
  centermax = CENTER_CELLS;
  mcol = CENTER_EXIT_COLUMN;
}

void centerstruct() {
  m_num = 0;
  missioncall(MISSION_OPEN);
  d_mitem = missionfield("mitem", 0);
  d_mroom_id = missionfield("mroom_id", 0);
  assigncenter();
  d4top(missiontable);
  while (m_num < centermax) {
    centercell& cell = center[m_num];
    if (d4eof(missiontable)) {
      // A short layout: the rest of the map is wall of no room.
      std::strcpy(cell.glyph, "\xdb");
      std::strcpy(cell.room, " ");
    } else {
      f4ncpy(d_mitem, cell.glyph, 2);
      f4ncpy(d_mroom_id, cell.room, 2);
      if (cell.glyph[0] == '\0') std::strcpy(cell.glyph, " ");
      if (cell.room[0] == '\0') std::strcpy(cell.room, " ");
    }
    cell.background = 0;
    cell.foreground = static_cast<std::int16_t>(center_color(static_cast<unsigned char>(cell.glyph[0])));
    ++m_num;
    d4skip(missiontable, 1);
  }
  missioncall(MISSION_CLOSE);
}

void printcenter() {
  if (m_num < 0 || m_num >= centermax) return;
  const centercell& cell = center[m_num];
  gorow(m_num, CENTER_LENGTH, 1, 0);
  od_set_cursor(frow, fcol);
  od_set_attrib(cell.foreground + 16 * cell.background);
  od_printf("%s", cell.glyph);
}

void centersetup() {
  assigncenter();
  if (battleover != 0) {
    crow = prow = kDefeatedRow;
    ccol = pcol = kDefeatedCol;
    battleover = 0;
    difficulty = 1;
  } else {
    crow = prow = kEntryRow;
    ccol = pcol = mcol;
  }
  colormitem(15);
  clearscreen(1);
  draw_cells();
  colormitem(15);
  m_num = gorec(crow, ccol, startrow, length, startcol);
  blueguy();
  stat_box();
  score_battles();
  score_challs();
  score_quota(1);
  commandmenu();
}

void redrawcenter() {
  const int saved = m_num;
  colormitem(15);
  clearscreen(1);
  draw_cells();
  m_num = saved;
  centermenu();
  stat_box();
  score_battles();
  score_challs();
  score_quota(1);
  blueguy();
}

int do_center() {
  if (m_num < 0 || m_num >= centermax) return 0;
  const int blocked = hitwall;
  hitwall = 0;
  const centercell& cell = center[m_num];
  if (cell.glyph[0] == ' ') {
    std::strcpy(room_in, cell.room);
    if (std::strcmp(room_in, prev_room_in) != 0) {
      // Straight from one room into another: the new menu replaces the old
      // (the corridor has none, and the first step onto it keeps the last).
      if (room_in[0] != ' ') clearcenter();
      centermenu();
    } else if (room_in[0] == ' ') {
      clearcenter();
    }
    std::strcpy(prev_room_in, room_in);
    return 1;
  }
  if (cell.glyph[0] == '/') {
    std::strcpy(room_in, cell.room);
    std::strcpy(prev_room_in, "?");  // no cell carries it: the next floor shows its menu
    clearcenter();
    return 1;
  }
  hitwall = blocked;
  return 0;
}
