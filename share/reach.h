// The world walk: every cell of the hundred zones an agent can reach on
// foot from cell 211 of zone 1, by the game's step rules, with a given key
// progress (p_keyquest: a droid door of key colour K lets it through once
// the progress is above K). One home for the game, whose teleport lands only
// where an agent could walk, and for xybor-data, which refuses a world whose
// keys cannot be won in their order. Header-only: the caller hands in the
// layouts and reads no table here.
#pragma once

#include <deque>
#include <utility>
#include <vector>

#include "share/world.h"
#include "share/zone_glyphs.h"

struct world_reach {
  std::vector<char> cells = std::vector<char>(MAXZONES * ZONE_CELLS, 0);  // zone z at (z-1)*864
  bool zone[MAXZONES + 1] = {};   // some cell of the zone reached
  bool door_touched[20] = {};     // a droid door of colour K reached while still locked
  bool xybor_door = false;        // Dr. Xybor's door reached
  bool center_door = false;       // the center door of zone 1 reached
  bool cell(int z, int index) const {
    return z >= 1 && z <= MAXZONES && index >= 0 && index < ZONE_CELLS &&
           cells[(z - 1) * ZONE_CELLS + index] != 0;
  }
};

// layout(z) gives the ZONE_CELLS glyphs of zone z (row after row), or
// nullptr for a zone without one, which the walk never enters. edge(from,
// to) hears of every move found between two nodes, a node being
// (zone - 1) * 864 + cell.
template <class Layout, class Edge>
world_reach walk_world(Layout&& layout, int keyquest, Edge&& edge) {
  world_reach r;
  std::deque<std::pair<int, int>> queue;
  int from = -1;  // the node whose moves are being followed
  auto visit = [&](int z, int cell) {
    if (z < 1 || z > MAXZONES || layout(z) == nullptr) return;
    const int node = (z - 1) * ZONE_CELLS + cell;
    if (from >= 0 && from != node) edge(from, node);
    char& seen = r.cells[node];
    if (seen) return;
    seen = 1;
    r.zone[z] = true;
    queue.emplace_back(z, cell);
  };
  auto through_door = [&](int z, int row, int col) {
    const int direction = door_direction(row, col);
    if (direction == DOOR_NONE) return;  // into the center and back out to the same cell
    const int next = door_zone(z, direction);
    if (next != 0) visit(next, door_arrival(direction));
  };
  visit(1, START_CELL);
  // The direction routines' bounds: north stops at row 2, south at row 15,
  // west at column 2, east at column 53; the diagonal steps southward have
  // no column bound. A refused step checks the agent's own cell instead,
  // which is how an agent standing on a door goes through it.
  struct step { int dr, dc; bool n, s, w, e; };
  constexpr step steps[] = {
      {-1, 0, true, false, false, false}, {1, 0, false, true, false, false},
      {0, -1, false, false, true, false}, {0, 1, false, false, false, true},
      {-1, -1, true, false, true, false}, {-1, 1, true, false, false, true},
      {1, -1, false, true, false, false}, {1, 1, false, true, false, false},
      {0, 0, false, false, false, false},
  };
  while (!queue.empty()) {
    const auto [z, cell] = queue.front();
    queue.pop_front();
    from = (z - 1) * ZONE_CELLS + cell;
    const unsigned char* glyphs = layout(z);
    const int row = zone_cell_row(cell), col = zone_cell_col(cell);
    for (const step& s : steps) {
      int tr = row + s.dr, tc = col + s.dc;
      if ((s.n && row == ZONE_TOP_ROW) || (s.s && row == ZONE_BOTTOM_ROW) ||
          (s.w && col == ZONE_LEFT_COL) || (s.e && col == ZONE_RIGHT_COL)) {
        tr = row;
        tc = col;
      }
      if (tr < 1 || tr > ZONE_ROWS || tc < 1 || tc > ZONE_LENGTH) continue;
      const zone_glyph g = zone_glyph_of(glyphs[zone_cell(tr, tc)]);
      if (g.walkable) {
        visit(z, zone_cell(tr, tc));
      } else if (g.step == ZONE_STEP_DOOR) {
        through_door(z, tr, tc);
      } else if (g.step == ZONE_STEP_CENTER_DOOR) {
        if (z == 1) r.center_door = true;
      } else if (g.step == ZONE_STEP_DROID_DOOR) {
        if (z == XYBOR_ZONE) {
          r.xybor_door = true;
        } else {
          const int k = key_colour(z);
          if (keyquest > k) through_door(z, tr, tc);
          else r.door_touched[k] = true;
        }
      }
    }
  }
  return r;
}
