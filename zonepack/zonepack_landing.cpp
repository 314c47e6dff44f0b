// Where a teleport sets the agent down: only where it could have walked.
#include <cstdio>
#include <vector>

#include "core/tables.h"
#include "share/reach.h"
#include "share/world.h"
#include "zonepack/zonepack.h"

namespace {

// Squared distance between two cells of the zone map.
int cell_distance(int a, int b) {
  const int dr = zone_cell_row(a) - zone_cell_row(b);
  const int dc = zone_cell_col(a) - zone_cell_col(b);
  return dr * dr + dc * dc;
}

// Squared distance between two zones' places on the world grid: zone z
// lies in column (z - 1) div 10 and row (z - 1) mod 10.
int zone_distance(int a, int b) {
  const int dc = (a - 1) / 10 - (b - 1) / 10;
  const int dr = (a - 1) % 10 - (b - 1) % 10;
  return dr * dr + dc * dc;
}

// A cell the agent could walk to and stand on: a door it arrives on is
// walked, but a teleport never sets it down there.
bool landable(const world_reach& reach, const unsigned char* layouts, int zone, int cell) {
  const unsigned char g = layouts[zone * ZONE_CELLS + cell];
  return reach.cell(zone, cell) && (g == GLYPH_FREE || g == GLYPH_DIAMOND);
}

// The landable cell of `zone` nearest `cell`; -1 when none is.
int nearest_cell(const world_reach& reach, const unsigned char* layouts, int zone, int cell) {
  int best = -1, best_distance = 0;
  for (int i = 0; i < ZONE_CELLS; ++i) {
    if (!landable(reach, layouts, zone, i)) continue;
    const int d = cell_distance(i, cell);
    if (best < 0 || d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

}  // namespace

landing teleport_landing(const std::vector<unsigned char>& layouts, int keyquest, int zone, int cell) {
  const unsigned char* base = layouts.data();
  const world_reach reach =
      walk_world([base](int z) { return base + z * ZONE_CELLS; }, keyquest, [](int, int) {});
  if (cell < 0 || cell >= ZONE_CELLS) cell = START_CELL;
  if (zone < 1 || zone > MAXZONES) zone = 1;
  if (landable(reach, base, zone, cell)) return {zone, cell};
  const int here = nearest_cell(reach, base, zone, cell);
  if (here >= 0) return {zone, here};
  int best = 0, best_distance = 0;
  for (int z = 2; z <= MAXZONES; ++z) {
    if (teleport_closed(z) || nearest_cell(reach, base, z, cell) < 0) continue;
    const int d = zone_distance(z, zone);
    if (best == 0 || d < best_distance) {
      best = z;
      best_distance = d;
    }
  }
  // Zone 1, where every walk starts, is the last resort of a world whose
  // other zones no agent can reach.
  if (best == 0) best = 1;
  const int landed = nearest_cell(reach, base, best, cell);
  return {best, landed >= 0 ? landed : START_CELL};
}

std::vector<unsigned char> zone_layouts() {
  DATA4* table = open_table("zone", TABLE_READ_ONLY);
  std::vector<FIELD4*> columns(MAXZONES + 1, nullptr);
  for (int z = 1; z <= MAXZONES; ++z) {
    char name[16];
    std::snprintf(name, sizeof name, "zone%d", z);
    columns[z] = bind_field(table, name);
  }
  // Cells past the table's last record are free, as the zone's load reads them.
  std::vector<unsigned char> layouts((MAXZONES + 1) * ZONE_CELLS, GLYPH_FREE);
  d4top(table);
  for (int i = 0; i < ZONE_CELLS && !d4eof(table); ++i) {
    for (int z = 1; z <= MAXZONES; ++z)
      layouts[z * ZONE_CELLS + i] = static_cast<unsigned char>(f4str(columns[z])[0]);
    d4skip(table, 1);
  }
  d4close(table);
  return layouts;
}
