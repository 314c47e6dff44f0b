// The layouts of the mission table: the center (layout 0, 16 rows of 30),
// the missions and the key quest (1 to 15 and 75, 10 rows of 48) and Dr.
// Xybor's lair (16 rows of 54, stored as layouts 97 and 98).
//
// A layout file holds its grids one after the other, separated by one empty
// line: the glyphs, then the rooms, then (optionally) the item ids. Files:
// content/missions/000.txt ... 015.txt, 075.txt and lair.txt.
#pragma once

#include <string>
#include <vector>

#include "tools/xybor_data/diag.h"

namespace xybor::content {

constexpr int kMissionRecords = 480;
constexpr int kCenterRows = 16, kCenterCols = 30;
constexpr int kCenterExitCol = 13;

struct Layout {
  int number = 0;  // 0, 1..15, 75; 97 for the lair (which also fills 98)
  std::string file;
  int rows = 0, cols = 0;
  std::string glyphs, rooms, items;  // rows*cols CP437 bytes each
  unsigned char glyph(int row, int col) const {
    return static_cast<unsigned char>(glyphs[(row - 1) * cols + (col - 1)]);
  }
  unsigned char room(int row, int col) const {
    return static_cast<unsigned char>(rooms[(row - 1) * cols + (col - 1)]);
  }
};

struct Missions {
  std::vector<Layout> layouts;
  const Layout* find(int number) const;
};

// Reads the layout files of the folder; each of them must exist.
void load_missions(const std::string& dir, Missions& missions, Diags& diags);

// The center's rules: a closed frame, the exit in the bottom wall at column
// 13 with lobby floor above it, floor where defeated agents wake (row 8,
// column 10), rooms 0 and A to J each reachable, each room with a keeper.
void check_center(const Layout& center, Diags& diags);

// A mission, the key quest or the lair can be played to its end by the
// game's rules (mission/route.h); a fault names the layout, row and column.
void check_mission(const Layout& layout, Diags& diags);

// The three fields of layout n for mission record k (1-based): glyph, room,
// item id; blanks where a layout has no cell.
struct MissionCell {
  char glyph = ' ', room = ' ', item = ' ';
};
MissionCell mission_cell(const Missions& missions, int layout, int record);

}  // namespace xybor::content
