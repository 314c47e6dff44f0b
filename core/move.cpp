#include "core/move.h"

#include <cstring>

#include "core/loop.h"
#include "core/modules.h"
#include "core/player.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "share/cells.h"
#include "share/prompt.h"
#include "share/screen.h"
#include "share/world.h"

int crow = 0, ccol = 0, prow = 0, pcol = 0;
int hitwall = 0;
int gotcha = 0;
int m_num = 0;
double c_gorec = 0, p_gorec = 0;
int length = 0, startrow = 0, startcol = 0;

char zero[2], space[2], door[2], person[2], diamond[2], heart[2];
char aa[2], bb[2], cc[2], dd[2], ee[2], ff[2], gg[2], hh[2], ii[2], jj[2], kk[2];

namespace {
void set_glyph(char* glyph, char c) {
  glyph[0] = c;
  glyph[1] = '\0';
}

bool in_arena() { return current_module().walk == WALK_ARENA; }
}  // namespace

void setglyphs() {
  set_glyph(zero, '0');
  set_glyph(space, ' ');
  set_glyph(door, '/');
  set_glyph(person, '\x01');
  set_glyph(diamond, '\x04');
  set_glyph(heart, '\x03');
  char* letters[11] = {aa, bb, cc, dd, ee, ff, gg, hh, ii, jj, kk};
  for (int i = 0; i < 11; ++i) set_glyph(letters[i], static_cast<char>('A' + i));
}

void clearouch() { clearset(17, current_module().message_col); }

namespace {

// The bounds of the direction routines on every map (the zone map's
// interior, share/world.h, bounds them all): a step in `direction` is
// taken unless the last step tried went the same way (hitwall) or the agent
// stands on the edge of the interior the step would leave (0: no edge).
struct step_rule {
  int direction;
  int drow, dcol;
  int edge_row, edge_col;
};

constexpr step_rule kNorth{8, -1, 0, ZONE_TOP_ROW, 0};
constexpr step_rule kNorthwest{7, -1, -1, ZONE_TOP_ROW, ZONE_LEFT_COL};
constexpr step_rule kNortheast{9, -1, +1, ZONE_TOP_ROW, ZONE_RIGHT_COL};
constexpr step_rule kWest{4, 0, -1, 0, ZONE_LEFT_COL};
constexpr step_rule kEast{6, 0, +1, 0, ZONE_RIGHT_COL};

void step(const step_rule& rule) {
  clearouch();
  if (hitwall != rule.direction && (rule.edge_row == 0 || crow != rule.edge_row) &&
      (rule.edge_col == 0 || ccol != rule.edge_col)) {
    crow += rule.drow;
    ccol += rule.dcol;
    hitwall = rule.direction;
  }
  move(rule.direction);
}

}  // namespace

void north() { step(kNorth); }
void northwest() { step(kNorthwest); }
void northeast() { step(kNortheast); }
void west() { step(kWest); }

void east() {
  if (!in_arena()) {
    step(kEast);
    return;
  }
  // The arena's east edge is column 51, and the step there tries every time.
  clearouch();
  if (ccol != 51) {
    ccol += 1;
    hitwall = 6;
  }
  move(6);
}

void south(int direction) {
  const module_row& row = current_module();
  if (row.leave_south && row.leave_south(direction)) return;
  clearouch();
  if (row.walk == WALK_ARENA) {
    if (crow != 18) {
      crow += 1;
      hitwall = 2;
    }
    move(2);
    return;
  }
  // The repeat test of the diagonals looks at 2, not at their own direction.
  if (hitwall != 2 && crow != ZONE_BOTTOM_ROW) {
    crow += 1;
    if (direction == 1) ccol -= 1;
    if (direction == 3) ccol += 1;
    hitwall = direction;
  }
  move(direction);
}

void move(int direction) {
  const module_row& row = current_module();
  if (row.entrance && pcol == 3) {
    od_set_cursor(8, 3);
    od_disp_str(" ");
    prow = crow = 8;
    pcol = ccol = 4;
  }
  if (row.walk == WALK_ARENA) {
    if (row.arena_step) row.arena_step(direction);
    hitwall = 0;
    return;
  }
  p_gorec = gorec(prow, pcol, startrow, length, startcol);
  c_gorec = gorec(crow, ccol, startrow, length, startcol);
  m_num = static_cast<int>(c_gorec);
  // A module without a step check refuses every step.
  const int allowed = row.step_check ? row.step_check() : 0;
  // The step check may have changed the module: what follows is the new one's.
  const module_row& after = current_module();
  if (after.step_enters) return;
  if (!allowed) {
    crow = prow;
    ccol = pcol;
  } else {
    m_num = static_cast<int>(p_gorec);
    if (after.cell_redraw) after.cell_redraw();
    if (after.after_step) after.after_step();
    prow = crow;
    pcol = ccol;
  }
  // The step's end may have entered another module (a meeting's challenge):
  // its own screen stands, and the agent is drawn only where it still walks.
  const module_row& now = current_module();
  if (now.number != after.number && now.step_enters) return;
  if (gotcha == 1)
    gotcha = 0;
  else if (now.draws_agent)
    blueguy();
  m_num = gorec(crow, ccol, startrow, length, startcol);
}

void movement(int col) { talk2(162, 9, col); }

void blueguy() {
  colormitem(11);
  talk2(f4int(p_invis2) == 1 ? 197 : 196, crow, ccol);
}

void ouch() {
  od_set_attrib(142);
  const module_row& row = current_module();
  talk(94, 17, row.message_col);
  if (row.walk == WALK_MISSION) {
    ouchguy();
    gotcha = 1;
  }
}

void ouchguy() {
  od_set_attrib(132);
  talk2(196, crow, ccol);
}
