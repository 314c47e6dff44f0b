// Small worlds for the tests of the zone map, the center and the scores:
// helpers that rewrite the layouts of a game directory built by the game
// fixture (tests/game/fixture.h), so that a test walks a map it drew itself
// instead of depending on the shipped layouts.
//
//   game_fixture::GameDir dir;
//   world::Layout z = world::open_zone();      // walls on the rim, free inside
//   z.put(9, 53, '/');                         // a door on the right rim
//   ASSERT_TRUE(world::write_zone(dir, 5, z));
//
// Rows and columns are the screen's (1-based); a zone covers rows 1..16 and
// columns 1..54, the center rows 1..16 and columns 1..30.
#pragma once

#include <string>
#include <vector>

#include "tests/game/fixture.h"

namespace world {

struct Layout {
  int rows = 16, cols = 54;
  std::vector<unsigned char> glyph;  // rows x cols, code page 437
  std::vector<char> room;            // center only: the room code of each cell

  Layout(int rows, int cols, unsigned char fill, char room_code = ' ');
  void put(int row, int col, unsigned char g);
  void put_room(int row, int col, char code);
  // A rectangle of room code `code` (inclusive corners).
  void fill_room(int top, int left, int bottom, int right, char code);
  unsigned char at(int row, int col) const;
  int cell(int row, int col) const { return (row - 1) * cols + (col - 1); }
};

// A zone of free cells inside a rim of walls (rows 1 and 16, columns 1 and 54).
Layout open_zone();
// Stores the layout as zone `zone` of the directory's `zone` table.
bool write_zone(const game_fixture::GameDir& dir, int zone, const Layout& layout);
// Stores a 16 x 30 layout with its room codes as layout 0 of `mission`.
bool write_center(const game_fixture::GameDir& dir, const Layout& layout);

// Marks the agent of that exact name deleted, as a termination or the
// sysop's delete leaves it until the maintenance run packs the table.
bool mark_deleted(const game_fixture::GameDir& dir, const std::string& name);

// The cell index of a zone position (54 wide) and of a center position (30 wide).
inline int zone_cell(int row, int col) { return (row - 1) * 54 + (col - 1); }
inline int center_cell(int row, int col) { return (row - 1) * 30 + (col - 1); }

// The status-box line "Map/Danger:" as the screen shows it.
std::string danger_line(int zone, int level);

}  // namespace world
