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
