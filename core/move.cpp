#include "core/move.h"

#include <cstring>

#include "center/center.h"
#include "core/loop.h"
#include "core/player.h"
#include "core/talk.h"
#include "mission/mission.h"
#include "platform/door/od.h"
#include "share/cells.h"
#include "share/prompt.h"
#include "share/screen.h"
#include "zone/zone.h"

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

int module_now() { return p_module != nullptr ? f4int(p_module) : -1; }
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

void clearouch() {
  if (battle_module(module_now()))
    clearset(17, 56);
  else
    clearset(17, 1);
}

void north() {
  clearouch();
  if (hitwall != 8 && crow != 2) {
    crow -= 1;
    hitwall = 8;
  }
  move(8);
}

void northwest() {
  clearouch();
  if (hitwall != 7 && crow != 2 && ccol != 2) {
    crow -= 1;
    ccol -= 1;
    hitwall = 7;
  }
  move(7);
}

void northeast() {
  clearouch();
  if (hitwall != 9 && crow != 2 && ccol != 53) {
    crow -= 1;
    ccol += 1;
    hitwall = 9;
  }
  move(9);
}

void west() {
  clearouch();
  if (hitwall != 4 && ccol != 2) {
    ccol -= 1;
    hitwall = 4;
  }
  move(4);
}

void east() {
  clearouch();
  if (battle_module(module_now())) {
    if (ccol != 51) {
      ccol += 1;
      hitwall = 6;
    }
  } else if (hitwall != 6 && ccol != 53) {
    ccol += 1;
    hitwall = 6;
  }
  move(6);
}

void south(int direction) {
  int module = module_now();
  // The exit in the center's bottom wall: the step that would land on it
  // takes the agent back onto the zone map instead.
  if (module == MODULE_CENTER && crow == 15 &&
      ((direction == 2 && ccol == mcol) || (direction == 1 && ccol == mcol + 1) ||
       (direction == 3 && ccol == mcol - 1))) {
    od_set_cursor(19, 1);
    if (f4int(p_zapper) == 0 || f4long(p_waves) == 0) {
      talk(9, 19, 1);
      anykey();
      clearset(19, 1);
    }
    length = 54;
    f4assign_int(p_module, MODULE_ZONE);
    setmodule();
    return;
  }
  clearouch();
  if (battle_module(module)) {
    if (crow != 18) {
      crow += 1;
      hitwall = 2;
    }
    move(2);
    return;
  }
  // The repeat test of the diagonals looks at 2, not at their own direction.
  if (hitwall != 2 && crow != 15) {
    crow += 1;
    if (direction == 1) ccol -= 1;
    if (direction == 3) ccol += 1;
    hitwall = direction;
  }
  move(direction);
}

namespace {
// The area's answer for the target cell in m_num: non-zero when the agent
// may stand there. A module without a map of its own refuses every step.
int step_check(int module) {
  if (module == MODULE_CENTER) return do_center();
  if (module == MODULE_ZONE) return do_zone();
  return 0;
}

void redraw_left_cell(int module) {
  if (module == MODULE_CENTER) centercall(7, 0);
  if (module == MODULE_ZONE) zonecall(5);
  if (mission_module(module)) missioncall(3);
}
}  // namespace

void move(int direction) {
  (void)direction;
  int module = module_now();
  if ((module == MODULE_MISSION || module == MODULE_KEYQUEST) && pcol == 3) {
    od_set_cursor(8, 3);
    od_disp_str(" ");
    prow = crow = 8;
    pcol = ccol = 4;
  }
  if (battle_module(module)) {
    // The battle arena takes the direction itself once battles exist.
    hitwall = 0;
    return;
  }
  p_gorec = gorec(prow, pcol, startrow, length, startcol);
  c_gorec = gorec(crow, ccol, startrow, length, startcol);
  m_num = static_cast<int>(c_gorec);
  int allowed = step_check(module);
  int after = module_now();
  if (after == MODULE_DOORBATTLE || after == MODULE_CHALLENGE) return;
  if (!allowed) {
    crow = prow;
    ccol = pcol;
  } else {
    m_num = static_cast<int>(p_gorec);
    redraw_left_cell(after);
    if (after == MODULE_ZONE) assign_position();
    prow = crow;
    pcol = ccol;
  }
  if (gotcha == 1)
    gotcha = 0;
  else if (after != MODULE_CHALLENGE)
    blueguy();
  m_num = gorec(crow, ccol, startrow, length, startcol);
}

void blueguy() {
  colormitem(11);
  talk2(f4int(p_invis2) == 1 ? 197 : 196, crow, ccol);
}

void ouch() {
  od_set_attrib(142);
  int module = module_now();
  talk(94, 17, battle_module(module) ? 56 : 1);
  if (mission_module(module)) {
    ouchguy();
    gotcha = 1;
  }
}

void ouchguy() {
  od_set_attrib(132);
  talk2(196, crow, ccol);
}
