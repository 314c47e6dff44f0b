// The world walk on small worlds built in memory: empty walled zones with
// only the doors a case needs.
#include <gtest/gtest.h>

#include "tools/xybor_data/walk.h"

namespace xybor::content {
namespace {

World empty_world() {
  World w;
  w.dir = "mem";
  for (int z = 1; z <= kZones; ++z) {
    Zone& zone = w.zones[z];
    zone.loaded = true;
    zone.file = "zone" + std::to_string(z);
    zone.cells.assign(kZoneCells, ' ');
    for (int r = 1; r <= kZoneRows; ++r)
      for (int c = 1; c <= kZoneCols; ++c)
        if (r == 1 || r == kZoneRows || c == 1 || c == kZoneCols) zone.cells[zone_cell(r, c)] = '\xDB';
  }
  return w;
}

void put(World& w, int z, int row, int col, char glyph) { w.zones[z].cells[zone_cell(row, col)] = glyph; }

TEST(Walk, DoorsLeadToTheNeighbourOnItsArrivalCell) {
  struct Case { int row, col, to, arrival_row, arrival_col; };
  const Case cases[] = {{9, 53, 15, 9, 2}, {15, 35, 6, 2, 35}, {2, 35, 4, 15, 35}, {9, 2, -1, 0, 0}};
  for (const auto& c : cases) {
    World w = empty_world();
    // From zone 1 to zone 5 and on through the door under test.
    for (int z = 1; z < 5; ++z) put(w, z, 15, 35, '/');
    put(w, 5, c.row, c.col, '/');
    const Reach r = reach(w, 0);
    ASSERT_TRUE(r.zone[5]);
    if (c.to < 0) {
      // The left door of zones 1 to 10 would lead out of the world.
      int zones = 0;
      for (int z = 1; z <= kZones; ++z) zones += r.zone[z];
      EXPECT_EQ(zones, 5);
      continue;
    }
    EXPECT_TRUE(r.zone[c.to]) << c.row << "," << c.col;
    EXPECT_TRUE(r.cell(c.to, zone_cell(c.arrival_row, c.arrival_col))) << c.row << "," << c.col;
  }
}

TEST(Walk, StandingOnTheArrivalDoorTakesTheAgentBack) {
  World w = empty_world();
  put(w, 1, 9, 53, '/');
  put(w, 11, 9, 2, '/');  // the door back, where the agent arrives
  // Wall zone 11's arrival cell in so that only the door under the agent
  // can take it anywhere.
  for (int r = 8; r <= 10; ++r) put(w, 11, r, 3, '\xDB');
  put(w, 11, 8, 2, '\xDB');
  put(w, 11, 10, 2, '\xDB');
  const auto dead = dead_ends(w, 0);
  EXPECT_TRUE(dead.empty()) << "first dead end in zone " << dead.front() / kZoneCells + 1;
}

TEST(Walk, DroidDoorOpensOnlyAboveItsColour) {
  World w = empty_world();
  put(w, 2, 9, 53, '\\');  // zone 2 is light green (3): its door opens from p_keyquest 4
  put(w, 1, 15, 35, '/');
  for (int keyquest : {0, 2, 3}) {
    const Reach r = reach(w, keyquest);
    EXPECT_FALSE(r.zone[12]) << keyquest;
    EXPECT_TRUE(r.door_touched[3]) << keyquest;
  }
  EXPECT_TRUE(reach(w, 4).zone[12]);
}

TEST(Walk, DoorInsideAZoneLeadsIntoTheCenterAndBackOnly) {
  World w = empty_world();
  put(w, 1, 8, 20, '/');
  put(w, 1, 3, 50, '>');
  const Reach r = reach(w, 0);
  int zones = 0;
  for (int z = 1; z <= kZones; ++z) zones += r.zone[z];
  EXPECT_EQ(zones, 1);
  EXPECT_TRUE(r.center_door);
}

TEST(Walk, DiagonalStepsSouthwardPassColumnTwo) {
  // A gap in the frame's column 1 is reachable only by the south-west step,
  // which has no column bound.
  World w = empty_world();
  put(w, 1, 10, 1, ' ');
  EXPECT_TRUE(reach(w, 0).cell(1, zone_cell(10, 1)));
}

TEST(Walk, XyborsDoorIsNoPassage) {
  World w = empty_world();
  for (int z = 1; z <= 41; z += 10) put(w, z, 9, 53, '/');  // along the top row of zones to 41
  put(w, 41, 15, 35, '/');                                  // down into 42
  put(w, 42, 9, 53, '\\');                                  // Dr. Xybor's door on the rim
  const Reach r = reach(w, 20);
  EXPECT_TRUE(r.zone[kXyborZone]);
  EXPECT_TRUE(r.xybor_door);
  EXPECT_FALSE(r.zone[52]);
}

TEST(Walk, OneWayDoorIntoAClosedZoneIsADeadEnd) {
  World w = empty_world();
  put(w, 1, 9, 53, '/');
  const auto dead = dead_ends(w, 0);
  ASSERT_EQ(dead.size(), 1u);
  EXPECT_EQ(dead[0] / kZoneCells + 1, 11);
}

}  // namespace
}  // namespace xybor::content
