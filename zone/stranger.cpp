#include "zone/stranger.h"

#include "core/loop.h"
#include "core/move.h"
#include "core/player.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "share/cells.h"
#include "share/fault.h"
#include "share/screen.h"
#include "share/timing.h"
#include "share/zone_glyphs.h"
#include "zone/grid.h"
#include "zone/zone.h"

int roamrow = 0, roamcol = 0;

namespace {

void (*lab_offer)() = nullptr;

// The stranger keeps to the cells left of the map's last interior column.
constexpr int kPlaceBefore = 53;  // placed only in a column below this
constexpr int kMoveUpTo = 53;     // moves only into a column up to this
constexpr int kMoveTries = 9;
// Draws of a cell for the first placement. A layout without a free cell
// where the stranger may stand leaves it unplaced until a later step.
constexpr int kPlaceTries = 4 * ZONE_CELLS;
// The roaming event starts when randnum(100) gives this.
constexpr int kStartChance = 100, kStartValue = 75;

int column_of(int cell) { return cell % ZONE_LENGTH + 1; }

bool free_cell(int cell) { return cell >= 0 && cell < ZONE_CELLS && zone[cell].glyph[0] == GLYPH_FREE; }

int cell_at(int row, int col) { return gorec(row, col, 1, ZONE_LENGTH, 0); }

void to_screen(int cell) {
  gorow(cell, ZONE_LENGTH, 1, 0);
  roamrow = frow;
  roamcol = fcol;
}

void place() {
  for (int tries = 0; tries < kPlaceTries; ++tries) {
    const int cell = randnum(ZONE_CELLS);
    if (free_cell(cell) && column_of(cell) < kPlaceBefore) {
      to_screen(cell);
      return;
    }
  }
}

void wander() {
  randomize();
  const int here = cell_at(roamrow, roamcol);
  for (int tries = 0; tries < kMoveTries; ++tries) {
    int next = here;
    switch (randnum(4)) {
      case 1: next = here + 1; break;
      case 2: next = here + ZONE_LENGTH; break;
      case 3: next = here - 1; break;
      default: next = here - ZONE_LENGTH; break;
    }
    if (free_cell(next) && column_of(next) <= kMoveUpTo) {
      to_screen(next);
      return;
    }
  }
}

// The cell the stranger left shows what the zone holds there: blank where
// it walked, and after a zone change whatever the new layout has there.
void redraw_left_cell(int row, int col) {
  const int saved = m_num;
  m_num = cell_at(row, col);
  printzone();
  m_num = saved;
}

}  // namespace

void register_stranger_lab(void (*offer)()) {
  if (lab_offer != nullptr || offer == nullptr) {
    program_fault("stranger: the lab offer registered twice or empty");
    return;
  }
  lab_offer = offer;
}

void stranger_lab() {
  if (lab_offer == nullptr) {
    program_fault("stranger: the lab offer registered by no area");
    return;
  }
  lab_offer();
}

void roamer() {
  const int oldrow = roamrow, oldcol = roamcol;
  if (roamrow == 0)
    place();
  else
    wander();
  if (roamrow != oldrow || roamcol != oldcol) {
    colormitem(10);
    od_set_cursor(roamrow, roamcol);
    od_putch(2);
    if (oldrow != 0) {
      redraw_left_cell(oldrow, oldcol);
    } else {
      talk(321, 18, 1);
      od_get_key(true);
      clearscreen(18);
      bottommenu();
    }
  }
  if (roamrow == crow && roamcol == ccol) {
    clearset(17, 1);
    f4assign_int(p_roamer, 0);
    stranger_lab();
    clearscreen(17);
    bottommenu();
  }
}

bool roaming_event() {
  if (f4int(p_roamer) != 1) return false;
  if (doroam != 1 && randnum(kStartChance) != kStartValue) return false;
  doroam = 1;
  zonecall(ZONE_ROAMER);
  return true;
}
