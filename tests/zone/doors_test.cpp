#include <gtest/gtest.h>

#include "core/loop.h"
#include "share/cells.h"
#include "zone/step.h"

namespace {

struct DoorCase {
  int row, col;
  int direction;
};

TEST(ZoneDoors, DirectionByThePositionOnTheRim) {
  const DoorCase cases[] = {
      {9, 53, DOOR_RIGHT}, {15, 35, DOOR_BOTTOM}, {2, 35, DOOR_TOP}, {9, 2, DOOR_LEFT},
      // Corners of the interior count as the first test that matches:
      // right, bottom, top, left.
      {2, 53, DOOR_RIGHT}, {15, 53, DOOR_RIGHT}, {15, 2, DOOR_BOTTOM}, {2, 2, DOOR_TOP},
      // Inside the rim a door leads into the center.
      {3, 3, DOOR_NONE}, {9, 30, DOOR_NONE}, {14, 52, DOOR_NONE},
  };
  for (const auto& c : cases)
    EXPECT_EQ(door_direction(c.row, c.col), c.direction) << c.row << "," << c.col;
}

struct StepCase {
  int zone, direction, next;
};

TEST(ZoneDoors, NeighbouringZones) {
  const StepCase cases[] = {
      {5, DOOR_RIGHT, 15},   {5, DOOR_BOTTOM, 6},  {5, DOOR_TOP, 4},    {15, DOOR_LEFT, 5},
      // The bottom door of a column's last zone leads to the top of the next.
      {10, DOOR_BOTTOM, 11}, {11, DOOR_TOP, 10},   {90, DOOR_RIGHT, 100},
      // Doors out of the world lead nowhere.
      {91, DOOR_RIGHT, 0},   {95, DOOR_RIGHT, 0},  {100, DOOR_RIGHT, 0}, {100, DOOR_BOTTOM, 0},
      {1, DOOR_TOP, 0},      {1, DOOR_LEFT, 0},    {10, DOOR_LEFT, 0},   {7, DOOR_LEFT, 0},
      {42, DOOR_NONE, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(door_zone(c.zone, c.direction), c.next) << "zone " << c.zone << " door " << c.direction;
}

TEST(ZoneDoors, ArrivalCellsLieBesideTheOppositeDoor) {
  struct Arrival {
    int direction, row, col;
  };
  const Arrival cases[] = {
      {DOOR_RIGHT, 9, 2}, {DOOR_BOTTOM, 2, 35}, {DOOR_TOP, 15, 35}, {DOOR_LEFT, 9, 53}};
  for (const auto& c : cases) {
    const int cell = door_arrival(c.direction);
    EXPECT_EQ(cell, gorec(c.row, c.col, 1, 54, 0)) << "door " << c.direction;
    // The arrival cell is on the opposite rim: going back through the door
    // beside it leads where the agent came from.
    gorow(cell, 54, 1, 0);
    const int back = door_direction(frow, fcol);
    EXPECT_EQ(door_zone(door_zone(45, c.direction), back), 45) << "door " << c.direction;
  }
}

struct DiamondCase {
  int module, level;
  long battles;
  long pays;
};

TEST(ZoneDiamonds, PayByTheZonesLevel) {
  const DiamondCase cases[] = {
      {MODULE_ZONE, 52, 10, 76},     // zone 42
      {MODULE_ZONE, 1, 20, 25},      // zone 1
      {MODULE_ZONE, 52, 0, 25},      // no battles left today
      {MODULE_MISSION, 52, 10, 75},  // the mission screens pay a fixed sum
      {MODULE_KEYQUEST, 1, 0, 75},
  };
  for (const auto& c : cases)
    EXPECT_EQ(diamond_value(c.module, c.level, c.battles), c.pays)
        << "module " << c.module << " level " << c.level << " battles " << c.battles;
}

}  // namespace
