// The three moving hazards, drawn for the phase clock while their room is
// the agent's: zappers walk a path of ids 0 to 5 forwards and back,
// squishers reach out over the ids up to the phase, sizzlers burn on and off.
#include "core/move.h"
#include "mission/mission.h"
#include "platform/door/od.h"
#include "share/cells.h"
#include "share/screen.h"

namespace {

int cell_id() { return item_number(static_cast<unsigned char>(mission[m_num].item[0])); }

// The cursor on cell m_num; false for a cell not to be drawn.
bool at_cell() {
  if (m_num < 0 || m_num >= missionmax || mission[m_num].print != PRINT_SHOWN) return false;
  gorow(m_num, length, startrow, startcol);
  od_set_cursor(frow, fcol);
  return true;
}

void draw_glyph() {
  const missioncell& cell = mission[m_num];
  od_set_attrib(cell.foreground + 16 * cell.background);
  od_disp_str(cell.glyph);
}

}  // namespace

void zapper_f() {
  if (!at_cell()) return;
  const int id = cell_id();
  if (zapper_at(id, zapcount)) {
    draw_glyph();
    if (frow == crow && fcol == ccol) {
      crossover = 1;
      zaprow = crow;
      zapcol = ccol;
    }
  } else if (doorway == 1 || zapper_at(id, zapcountwas) || (frow == prow && fcol == pcol)) {
    od_disp_str(" ");
  }
}

void sizzler_f() {
  if (!at_cell()) return;
  if (sizzlerhit())
    draw_glyph();
  else
    od_disp_str(" ");
}

void squisher() {
  if (!at_cell()) return;
  if (squisher_out(cell_id(), zapcount)) {
    draw_glyph();
    colormitem(15);
  } else {
    od_disp_str(" ");
  }
}

int sizzlerhit() { return sizzler_on(cell_id(), zapcount) ? 1 : 0; }
