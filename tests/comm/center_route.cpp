/*
 * Finds a shortest walk, as a string of movement keys, from the center's entry to a floor cell of
 * the given room. The map is rebuilt from the mission records and searched breadth first; each
 * reached cell keeps its predecessor and key, from which the walk is read backwards. An empty
 * string means too few records, no route, or a start already in that room.
 */
#include "tests/comm/center_route.h"

#include <array>
#include <queue>
#include <vector>

namespace comm_nodes {

namespace {

constexpr int kRows = 16, kCols = 30;

struct Cell {
  bool open = false;  // floor or a door
  bool floor = false;
  char room = ' ';
};

}  // namespace

std::string walk_to_room(const game_fixture::GameDir& dir, char room) {
  std::vector<game_fixture::Agent> records = game_fixture::read_records(dir, "mission");
  if (records.size() < static_cast<size_t>(kRows * kCols)) return "";
  std::vector<Cell> map(kRows * kCols);
  for (int i = 0; i < kRows * kCols; ++i) {
    const std::string glyph = records[static_cast<size_t>(i)].text("mitem0");
    const std::string code = records[static_cast<size_t>(i)].text("mroom_id0");
    // A "/" cell can be crossed but is not floor, so no walk ends on it.
    map[static_cast<size_t>(i)] = {glyph.empty() || glyph == "/", glyph.empty(), code.empty() ? ' ' : code[0]};
  }
  struct Step {
    int dr, dc;
    char key;
  };
  constexpr std::array<Step, 4> steps{{{-1, 0, '8'}, {1, 0, '2'}, {0, -1, '4'}, {0, 1, '6'}}};
  // Row 15, column 13, counted from 1, become index 14 * 30 + 12 = 432.
  const int start = (15 - 1) * kCols + (13 - 1);
  std::vector<int> from(map.size(), -1);
  std::vector<char> key(map.size(), 0);
  std::queue<int> open;
  // Being its own predecessor marks the start as visited, since -1 means unreached.
  from[start] = start;
  open.push(start);
  while (!open.empty()) {
    int at = open.front();
    open.pop();
    const Cell& here = map[static_cast<size_t>(at)];
    if (here.floor && here.room == room) {
      std::string walk;
      for (int c = at; c != start; c = from[static_cast<size_t>(c)]) walk.insert(walk.begin(), key[static_cast<size_t>(c)]);
      return walk;
    }
    const int row = at / kCols, col = at % kCols;
    for (const Step& s : steps) {
      const int r = row + s.dr, c = col + s.dc;
      // Rows 1 and 16 (0 and 15 here) are the outer wall and the way out.
      if (r < 1 || r > kRows - 2 || c < 1 || c > kCols - 2) continue;
      const int next = r * kCols + c;
      if (!map[static_cast<size_t>(next)].open || from[static_cast<size_t>(next)] >= 0) continue;
      from[static_cast<size_t>(next)] = at;
      key[static_cast<size_t>(next)] = s.key;
      open.push(next);
    }
  }
  return "";
}

}  // namespace comm_nodes
