// The game's fixed facts about its world that the content must fit: the
// zone geometry, the doors' arrival cells, the key regions and the zones
// that hide the key quests' items.
#pragma once

namespace xybor::content {

constexpr int kZoneRows = 16;
constexpr int kZoneCols = 54;
constexpr int kZoneCells = kZoneRows * kZoneCols;  // 864
constexpr int kZones = 100;
constexpr int kXyborZone = 42;
constexpr int kStartCell = 211;  // row 4, column 50 of zone 1: outside the center

// Zone glyphs (code page 437 bytes).
constexpr unsigned char kFree = ' ';
constexpr unsigned char kDoor = '/';
constexpr unsigned char kCenterDoor = '>';
constexpr unsigned char kDroidDoor = '\\';
constexpr unsigned char kDiamond = 4;
constexpr unsigned char kQuestItem = 20;

// Cell index of a screen position (row and column 1-based) on the zone map.
constexpr int zone_cell(int row, int col) { return (row - 1) * kZoneCols + (col - 1); }
constexpr int cell_row(int cell) { return cell / kZoneCols + 1; }
constexpr int cell_col(int cell) { return cell % kZoneCols + 1; }

// A door on the rim of the walkable interior leads to a neighbour; the
// agent arrives on the neighbour's cell facing back. Tested in this order.
enum class Side { right, bottom, top, left, none };
struct SideRule {
  Side side;
  int zone_step;
  int door_row, door_col;        // where this zone's door of that side stands
  int arrival_row, arrival_col;  // where the agent lands in the neighbour
};
constexpr SideRule kSides[4] = {
    {Side::right, +10, 9, 53, 9, 2},
    {Side::bottom, +1, 15, 35, 2, 35},
    {Side::top, -1, 2, 35, 15, 35},
    {Side::left, -10, 9, 2, 9, 53},
};

// Which side a door at (row, col) of the interior leads out of; none for a
// door inside the zone (it leads into the center).
inline Side door_side(int row, int col) {
  if (col == 53) return Side::right;
  if (row == 15) return Side::bottom;
  if (row == 2) return Side::top;
  if (col == 2) return Side::left;
  return Side::none;
}
inline const SideRule& side_rule(Side s) { return kSides[static_cast<int>(s)]; }

// The neighbour through a side, or 0 when the door would lead out of the
// world (top of zone 1, left of 1-10, right of 91-100, bottom of 100).
inline int neighbour(int zone, Side s) {
  const int n = zone + side_rule(s).zone_step;
  return (n >= 1 && n <= kZones) ? n : 0;
}

// Key colour K (1, 3, ... 19) of every zone: its droid doors open once the
// agent owns key K.
int key_colour(int zone);
// The zone that hides the quest items of key K.
int quest_zone(int key);
// The PC colour of key K's doors.
int key_pc_colour(int key);
// The key's name as the game lists it.
const char* key_name(int key);

}  // namespace xybor::content
