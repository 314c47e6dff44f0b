// Where a teleport sets the agent down, on a small drawn world: zone 1 and
// zone 11 are open fields joined by a door, zone 11 holds a walled pocket
// no door leads into, zone 21 lies behind a red droid door of zone 11, and
// zone 12 has no way in at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "share/world.h"
#include "zonepack/zonepack.h"

namespace {

struct world {
  std::vector<unsigned char> cells = std::vector<unsigned char>((MAXZONES + 1) * ZONE_CELLS, 0xDB);
  void put(int z, int row, int col, unsigned char g) { cells[z * ZONE_CELLS + zone_cell(row, col)] = g; }
  void open(int z) {
    for (int row = 2; row <= 15; ++row)
      for (int col = 2; col <= 53; ++col) put(z, row, col, ' ');
  }
  world() {
    open(1);
    open(11);
    open(12);
    open(21);
    put(1, 9, 53, '/');    // zone 1 to zone 11, arriving at (9, 2)
    put(11, 9, 2, '/');    // and back
    put(11, 5, 20, 0xB3);  // a post of wall
    // A pocket: walls on rows 3 and 7 and columns 30 and 40, free inside.
    for (int col = 30; col <= 40; ++col) put(11, 3, col, 0xCD), put(11, 7, col, 0xCD);
    for (int row = 3; row <= 7; ++row) put(11, row, 30, 0xBA), put(11, row, 40, 0xBA);
    put(11, 9, 53, '\\');  // the red droid door to zone 21
    put(21, 9, 2, '/');
    put(11, 6, 6, 4);  // a diamond
  }
};

struct landing_case {
  const char* name;
  int keyquest;
  int zone, row, col;          // where the teleport aims
  int to_zone, to_row, to_col;  // where it sets the agent down
};

const landing_case cases[] = {
    {"AFreeCellIsKept", 0, 11, 4, 50, 11, 4, 50},
    // The four cells beside the post are equally near; the first in the
    // map's order wins.
    {"AWallGivesTheNearestFreeCell", 0, 11, 5, 20, 11, 4, 20},
    // The door back to zone 1 is where an agent walking in arrives, but a
    // teleport does not set it down on it.
    {"ADoorGivesTheNearestFreeCell", 0, 11, 9, 2, 11, 8, 2},
    {"ADiamondIsFree", 0, 11, 6, 6, 11, 6, 6},
    {"ALockedDroidDoorGivesTheNearestFreeCell", 0, 11, 9, 53, 11, 8, 53},
    // The pocket's inside is free but no walk reaches it: out over its
    // wall, three rows up and three down, the upper row first.
    {"ASealedPocketGivesTheNearestCellOutside", 0, 11, 5, 35, 11, 2, 35},
    {"APocketWallGivesTheNearestCellOutside", 0, 11, 3, 30, 11, 2, 30},
    // Zone 12 has no way in: the nearest zone on the world's grid that an
    // agent can walk into is 11, right above it.
    {"AZoneWithoutAWayInGivesTheNearestOpenZone", 0, 12, 6, 10, 11, 6, 10},
    {"AZoneBehindALockedDoorGivesTheNearestOpenZone", 0, 21, 5, 35, 11, 2, 35},
    {"TheKeyOpensTheZoneBehindTheDoor", 2, 21, 5, 35, 21, 5, 35},
    // The map's edges: the frame is wall and the nearest free cell lies
    // inside it, never across the row's end.
    {"TheTopLeftCorner", 0, 11, 1, 1, 11, 2, 2},
    {"TheBottomRightCorner", 0, 11, 16, 54, 11, 15, 53},
    {"TheRightFrameDoesNotWrapToTheNextRow", 0, 11, 12, 54, 11, 12, 53},
    {"TheLeftFrameDoesNotWrapToThePreviousRow", 0, 11, 12, 1, 11, 12, 2},
};

void PrintTo(const landing_case& c, std::ostream* os) { *os << c.name; }

class TeleportLanding : public testing::TestWithParam<landing_case> {};

TEST_P(TeleportLanding, IsACellTheAgentCouldWalkTo) {
  const landing_case& c = GetParam();
  const world w;
  const landing at = teleport_landing(w.cells, c.keyquest, c.zone, zone_cell(c.row, c.col));
  EXPECT_EQ(at.zone, c.to_zone);
  EXPECT_EQ(zone_cell_row(at.cell), c.to_row);
  EXPECT_EQ(zone_cell_col(at.cell), c.to_col);
}

INSTANTIATE_TEST_SUITE_P(Cases, TeleportLanding, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TeleportLanding, AStoredPositionOffTheMapCountsAsTheCellOutsideTheCenter) {
  const world w;
  const landing at = teleport_landing(w.cells, 0, 11, 5000);
  EXPECT_EQ(at.zone, 11);
  EXPECT_EQ(at.cell, START_CELL);
}

TEST(TeleportLanding, AWorldWithNoOtherOpenZoneFallsBackToZoneOne) {
  world w;
  w.put(1, 9, 53, 0xDB);  // zone 1 closed in
  const landing at = teleport_landing(w.cells, 0, 50, zone_cell(4, 50));
  EXPECT_EQ(at.zone, 1);
  EXPECT_EQ(at.cell, zone_cell(4, 50));
}

}  // namespace
