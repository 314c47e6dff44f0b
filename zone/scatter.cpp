#include "zone/scatter.h"

#include "core/player.h"
#include "share/timing.h"
#include "share/zone_glyphs.h"
#include "zone/grid.h"
#include "zone/keys.h"

void scatter_gleckles(int mode) {
  int to_place = f4int(p_quota);
  if (mode == SCATTER_REWARD) {
    f4assign_int(p_quota, f4int(p_quota) + SCATTER_REWARD_COUNT);
    to_place = SCATTER_REWARD_COUNT;
  }
  randomize();
  // A candidate cell, 1-based as drawn; 0 for none. A diamond placed makes
  // the cell to its right the next candidate, so diamonds come in runs.
  int candidate = 0;
  int placed = 0;
  for (int tries = 1; tries <= ZONE_CELLS; ++tries) {
    if (candidate == 0) candidate = randnum(ZONE_CELLS);
    zonecell& cell = zone[candidate - 1];
    const int column = (candidate - 1) % ZONE_LENGTH + 1;
    if (cell.glyph[0] == GLYPH_FREE && column < 53) {
      cell.glyph[0] = static_cast<char>(GLYPH_DIAMOND);
      cell.foreground = static_cast<std::int16_t>(zone_glyph_of(GLYPH_DIAMOND).colour);
      ++placed;
      candidate = candidate < ZONE_CELLS ? candidate + 1 : 0;
    } else {
      candidate = 0;
    }
    if (placed >= to_place) break;
  }
  if (mode == SCATTER_LOAD) keyquest1(KEYQUEST_HIDE);
}
