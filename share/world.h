// The fixed facts of the world, one home for the game and for xybor-data
// (which refuses content that does not fit them): the zone geometry, the rim
// doors with their arrival cells, the exit cells kept one step inward when
// an agent is stored, the key regions and the zones of the key quests.
// Header-only: nothing here reads a table or the screen.
#pragma once

enum {
  ZONE_ROWS = 16,
  ZONE_LENGTH = 54,  // cells a map row
  ZONE_CELLS = ZONE_ROWS * ZONE_LENGTH,  // 864
  MAXZONES = 100,    // ten columns of ten: below z is z + 1, right of it z + 10
  XYBOR_ZONE = 42,   // Dr. Xybor's door
  START_CELL = 211,  // row 4, column 50 of zone 1: outside the center
  // The walkable interior (screen rows and columns): the rim doors stand on
  // its edge.
  ZONE_TOP_ROW = 2,
  ZONE_BOTTOM_ROW = 15,
  ZONE_LEFT_COL = 2,
  ZONE_RIGHT_COL = 53,
};

// The zones a teleport never goes to, asked for or as the nearest landing.
constexpr bool teleport_closed(int zone) { return zone == 32 || zone == 33; }

// Cell index of a screen position (1-based) on the zone map, and back.
constexpr int zone_cell(int row, int col) { return (row - 1) * ZONE_LENGTH + (col - 1); }
constexpr int zone_cell_row(int cell) { return cell / ZONE_LENGTH + 1; }
constexpr int zone_cell_col(int cell) { return cell % ZONE_LENGTH + 1; }

// Door directions in the order the door test tries them.
enum { DOOR_NONE = 0, DOOR_RIGHT = 1, DOOR_BOTTOM = 2, DOOR_TOP = 3, DOOR_LEFT = 4 };

struct rim_door {
  int direction;
  int zone_step;              // the neighbour's number minus this zone's
  int door_row, door_col;     // where the shipped zones put this side's door
  int arrival_row, arrival_col;  // where the agent lands in the neighbour
};

// The agent arrives one step inside the neighbour, beside its matching door.
constexpr rim_door rim_doors[4] = {
    {DOOR_RIGHT, +10, 9, ZONE_RIGHT_COL, 9, ZONE_LEFT_COL},
    {DOOR_BOTTOM, +1, ZONE_BOTTOM_ROW, 35, ZONE_TOP_ROW, 35},
    {DOOR_TOP, -1, ZONE_TOP_ROW, 35, ZONE_BOTTOM_ROW, 35},
    {DOOR_LEFT, -10, 9, ZONE_LEFT_COL, 9, ZONE_RIGHT_COL},
};

// The rim door a position of the interior stands on: right, bottom, top,
// left, tested in that order; DOOR_NONE inside the rim (a door there leads
// into the center).
constexpr int door_direction(int row, int col) {
  if (col == ZONE_RIGHT_COL) return DOOR_RIGHT;
  if (row == ZONE_BOTTOM_ROW) return DOOR_BOTTOM;
  if (row == ZONE_TOP_ROW) return DOOR_TOP;
  if (col == ZONE_LEFT_COL) return DOOR_LEFT;
  return DOOR_NONE;
}

constexpr const rim_door* rim_door_of(int direction) {
  return direction >= DOOR_RIGHT && direction <= DOOR_LEFT ? &rim_doors[direction - 1] : nullptr;
}

// The zone a door of `direction` leads to, or 0 when it would leave the
// world (below 1 or past `last_zone`).
constexpr int door_zone(int zone_number, int direction, int last_zone = MAXZONES) {
  const rim_door* door = rim_door_of(direction);
  if (door == nullptr) return 0;
  const int next = zone_number + door->zone_step;
  return next >= 1 && next <= last_zone ? next : 0;
}

// The arrival cell of a door of `direction` in the new zone; -1 for none.
constexpr int door_arrival(int direction) {
  const rim_door* door = rim_door_of(direction);
  return door ? zone_cell(door->arrival_row, door->arrival_col) : -1;
}

// An agent stored on an arrival cell beside a rim door would walk through
// the door at once on its next call: the stored position is kept one cell
// inward. Changes (row, col) in place.
constexpr void keep_inward(int& row, int& col) {
  if ((row == ZONE_TOP_ROW || row == ZONE_BOTTOM_ROW) && col == 35)
    row = row == ZONE_TOP_ROW ? ZONE_TOP_ROW + 1 : ZONE_BOTTOM_ROW - 1;
  if ((col == ZONE_LEFT_COL || col == ZONE_RIGHT_COL) && row == 9)
    col = col == ZONE_LEFT_COL ? ZONE_LEFT_COL + 1 : ZONE_RIGHT_COL - 1;
}

// The key regions: every zone belongs to the region of one key colour K
// (1, 3, ... 19); its droid doors open once the agent owns key K. Each key
// has the zone that hides its quest items, the PC colour of its doors and
// the name the game lists it by. Key 19 holds every zone no other lists.
struct key_region {
  int key;
  int pc_colour;
  int quest_zone;
  const char* name;
  int zones[16];  // 0 ends the list
};

constexpr key_region key_regions[] = {
    {1, 4, 21, "red", {1, 4, 5, 11, 71, 80, 81, 90, 97, 98}},
    {3, 10, 3, "light green", {2, 3, 12, 13, 14, 15, 22, 25, 35, 45, 46, 47, 57, 58, 67, 68}},
    {5, 9, 14, "light blue", {6, 16, 17, 18, 28, 38, 48, 49, 59}},
    {7, 3, 6, "cyan", {23, 24, 29, 30, 34, 39, 40}},
    {9, 13, 18, "purple", {7, 8, 61, 62, 72, 82, 92}},
    {11, 15, 20, "white", {26, 27, 36, 37, 83, 84, 94}},
    {13, 6, 40, "brown", {9, 19, 20, 50, 60}},
    {15, 2, 58, "green", {43, 44, 53, 54, 63, 64, 73, 74}},
    {17, 1, 34, "blue", {55, 56, 65, 66, 75, 76, 77, 85, 86, 87}},
    {19, 11, 98, "light cyan", {}},
};
constexpr int KEY_COUNT = sizeof key_regions / sizeof key_regions[0];

// The region of key K; key 19's for a number that is no key.
constexpr const key_region& key_region_of(int key) {
  for (const key_region& region : key_regions)
    if (region.key == key) return region;
  return key_regions[KEY_COUNT - 1];
}

// The key colour of a zone's region.
constexpr int key_colour(int zone) {
  for (const key_region& region : key_regions)
    for (int z : region.zones) {
      if (z == 0) break;
      if (z == zone) return region.key;
    }
  return 19;
}

// The zone that hides the quest items of key K, the PC colour of its doors
// and its name.
constexpr int quest_zone(int key) { return key_region_of(key).quest_zone; }
constexpr int key_pc_colour(int key) { return key_region_of(key).pc_colour; }
constexpr const char* key_name(int key) { return key_region_of(key).name; }
