// The game's fixed facts about its world that the content must fit, as the
// content checker names them. The facts themselves live in share/world.h
// and the zone glyphs' rows in share/zone_glyphs.h, which the game reads
// too: a rule changed there changes both.
#pragma once

#include "share/world.h"
#include "share/zone_glyphs.h"

namespace xybor::content {

constexpr int kZoneRows = ZONE_ROWS;
constexpr int kZoneCols = ZONE_LENGTH;
constexpr int kZoneCells = ZONE_CELLS;  // 864
constexpr int kZones = MAXZONES;
constexpr int kXyborZone = XYBOR_ZONE;
constexpr int kStartCell = START_CELL;  // row 4, column 50 of zone 1: outside the center

// Cell index of a screen position (row and column 1-based) on the zone map.
constexpr int zone_cell(int row, int col) { return ::zone_cell(row, col); }
constexpr int cell_row(int cell) { return zone_cell_row(cell); }
constexpr int cell_col(int cell) { return zone_cell_col(cell); }

// A door on the rim of the walkable interior leads to a neighbour; the
// agent arrives on the neighbour's cell facing back. Tested in this order
// (the order of the game's door directions).
enum class Side { right, bottom, top, left, none };
struct SideRule {
  Side side;
  int zone_step;
  int door_row, door_col;        // where this zone's door of that side stands
  int arrival_row, arrival_col;  // where the agent lands in the neighbour
};
constexpr SideRule side_of(const rim_door& d, Side s) {
  return {s, d.zone_step, d.door_row, d.door_col, d.arrival_row, d.arrival_col};
}
constexpr SideRule kSides[4] = {
    side_of(rim_doors[0], Side::right),
    side_of(rim_doors[1], Side::bottom),
    side_of(rim_doors[2], Side::top),
    side_of(rim_doors[3], Side::left),
};

// Which side a door at (row, col) of the interior leads out of; none for a
// door inside the zone (it leads into the center).
constexpr Side door_side(int row, int col) {
  const int direction = door_direction(row, col);
  return direction == DOOR_NONE ? Side::none : static_cast<Side>(direction - 1);
}
constexpr const SideRule& side_rule(Side s) { return kSides[static_cast<int>(s)]; }

// The neighbour through a side, or 0 when the door would lead out of the
// world (top of zone 1, left of 1-10, right of 91-100, bottom of 100).
constexpr int neighbour(int zone, Side s) {
  return s == Side::none ? 0 : door_zone(zone, static_cast<int>(s) + 1);
}

// The key regions (share/world.h): key colour of a zone, the zone of a
// key's quest items, the PC colour of its doors, its name.
using ::key_colour;
using ::key_name;
using ::key_pc_colour;
using ::quest_zone;

}  // namespace xybor::content
