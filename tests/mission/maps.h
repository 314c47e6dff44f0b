// Small mission maps drawn by the tests: a closed ring of wall with the
// entrance at row 5, column 1 (none in the lair), floor of room 0 inside;
// the test puts what it needs. Rows and columns are the map's own, 1-based.
#pragma once

#include <string>

#include "mission/route.h"

struct test_map {
  int module = MAP_MISSION;
  int rows, cols;
  std::string glyph, room, item;
  explicit test_map(int m = MAP_MISSION) : module(m) {
    const map_geometry geo = geometry_of(m);
    rows = geo.rows;
    cols = geo.length;
    glyph.assign(rows * cols, ' ');
    room.assign(rows * cols, '0');
    item.assign(rows * cols, ' ');
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= cols; ++c)
        if (r == 1 || r == rows || c == 1 || c == cols) put(r, c, 205);
    if (m != MAP_LAIR) put(5, 1, ' ');
  }
  int at(int r, int c) const { return (r - 1) * cols + (c - 1); }
  void put(int r, int c, unsigned char g, char id = ' ', char rm = '0') {
    glyph[at(r, c)] = static_cast<char>(g);
    item[at(r, c)] = id;
    room[at(r, c)] = rm;
  }
  // A wall down column c from row 2 to the last inner row.
  void wall_down(int c, unsigned char g = 186) {
    for (int r = 2; r < rows; ++r) put(r, c, g);
  }
  bool check(route_fault& f) const {
    const auto b = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); };
    return check_route(route_map{module, b(glyph), b(room), b(item)}, f);
  }
};

// The disk, the computer, the hostage and the exit in a row east of the
// entrance: walked east, a mission won.
inline test_map plain_mission() {
  test_map m;
  m.put(5, 10, MG_FLOPPY);
  m.put(5, 20, MG_COMP1);
  m.put(5, 30, MG_PERSON);
  m.put(5, 40, MG_ESCAPE);
  return m;
}
