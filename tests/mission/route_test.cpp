// The proof that a map can be played to its end, on small maps drawn here:
// what it refuses and the cell it names, and that it follows the phase
// clock rather than refusing every hazard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mission/route.h"
#include "tests/mission/maps.h"

namespace {

TEST(Route, APlainMissionCanBePlayed) {
  route_fault f;
  EXPECT_TRUE(plain_mission().check(f)) << f.what;
}

// Each case damages a fresh plain map in one way, so the cell and message can come only from that
// damage. The message is matched by a fragment, which leaves the wording around it free.
TEST(Route, BrokenLayoutsAreRefusedAtTheCellAtFault) {
  struct fault_case {
    const char* name;
    void (*spoil)(test_map&);
    int row, col;  // 0: the map as a whole
    const char* what;
  };
  const fault_case cases[] = {
      {"a gap in the ring", [](test_map& m) { m.put(1, 12, ' '); }, 1, 12, "outer ring"},
      {"a control code", [](test_map& m) { m.put(3, 3, 27); }, 3, 3, "control code"},
      {"a blocked entrance", [](test_map& m) { m.put(5, 1, 219); }, 5, 1, "first square"},
      {"floor of no room", [](test_map& m) { m.put(7, 7, ' ', ' ', 'x'); }, 7, 7, "room 0 to 9"},
      {"a zapper without an id", [](test_map& m) { m.put(7, 7, MG_STAR); }, 7, 7, "id from 0 to 5"},
      {"a sizzler that never burns", [](test_map& m) { m.put(7, 7, MG_SIZZLER, '4'); }, 7, 7, "2, 3 or 5"},
      {"a door to no room", [](test_map& m) { m.put(7, 7, MG_DOOR, '6'); }, 7, 7, "no cells"},
      {"rooms without a door", [](test_map& m) { m.put(7, 7, ' ', ' ', '1'); }, 7, 7, "without a door"},
      {"no computer", [](test_map& m) { m.put(5, 20, ' '); }, 0, 0, "computer"},
      {"half a bonus word", [](test_map& m) { m.put(7, 7, 'Z'); }, 0, 0, "bonus word"},
      {"the disk walled in",
       [](test_map& m) {
         // Walls the eight squares around (5, 10) but leaves the disk in place, since the fault
         // must name the disk's own cell.
         for (int r = 4; r <= 6; ++r)
           for (int c = 9; c <= 11; ++c)
             if (r != 5 || c != 10) m.put(r, c, 219);
       },
       5, 10, "floppy disk"},
      {"the exit behind a squisher that never retracts",
       [](test_map& m) {
         // The squisher goes in after the wall and takes over its square in row 5. A squisher is
         // out from the phase of its id upward, so id 0 is out in all six phases.
         m.wall_down(35);
         m.put(5, 35, MG_SQUISHD, '0');
       },
       5, 40, "exit"},
      {"the exit behind an electric fence",
       [](test_map& m) {
         m.wall_down(35, MG_ELECTRIC);
       },
       5, 40, "exit"},
      {"the computer across water without gear",
       [](test_map& m) { m.wall_down(15, MG_WATER); }, 5, 20, "computer"},
  };
  for (const fault_case& c : cases) {
    SCOPED_TRACE(c.name);
    test_map m = plain_mission();
    c.spoil(m);
    route_fault f;
    ASSERT_FALSE(m.check(f));
    EXPECT_NE(std::string(f.what).find(c.what), std::string::npos) << f.what;
    // Rows count from 1, the top of the ring, so 0 is free to mark a fault of the whole map, which
    // reports cell -1.
    if (c.row == 0)
      EXPECT_EQ(f.cell, -1);
    else
      EXPECT_EQ(f.cell, m.at(c.row, c.col)) << "cell " << f.cell;
  }
}

TEST(Route, HazardsAreCrossedInTheRightPhase) {
  struct pass_case {
    const char* name;
    void (*build)(test_map&);
  };
  const pass_case cases[] = {
      {"a zapper walking across the way",
       [](test_map& m) {
         // Rows 2 to 7 get ids 0 to 5, so row 5 holds id 3. A zapper hurts only in the phase equal
         // to its id, which leaves five of the six squares open at a time.
         m.wall_down(15);
         for (int r = 2; r <= 7; ++r) m.put(r, 15, MG_STAR, static_cast<char>('0' + r - 2));
       }},
      {"a squisher in the only gap",
       [](test_map& m) {
         m.wall_down(15);
         m.put(5, 15, MG_SQUISHD, '4');
       }},
      {"a sizzler pair in the only gap",
       [](test_map& m) {
         // Id 2 burns in even phases, id 3 in odd ones. The phase moves by one each tick, so
         // entering column 15 in phase 1 and column 16 in phase 2 meets neither.
         m.wall_down(15);
         m.wall_down(16);
         m.put(5, 15, MG_SIZZLER, '2');
         m.put(5, 16, MG_SIZZLER, '3');
       }},
      {"water with the gear on this side",
       [](test_map& m) {
         m.wall_down(15, MG_WATER);
         m.put(8, 5, MG_SCUBA);
       }},
      {"rooms behind their doors",
       [](test_map& m) {
         // Room numbers go straight into the array because put would also replace the glyphs, and
         // the computer at column 20 and the exit at column 40 must stay.
         m.wall_down(15);
         m.put(5, 15, MG_DOOR, '1');
         for (int r = 2; r <= 9; ++r)
           for (int c = 16; c <= 47; ++c) m.room[m.at(r, c)] = '1';
       }},
  };
  for (const pass_case& c : cases) {
    SCOPED_TRACE(c.name);
    test_map m = plain_mission();
    c.build(m);
    route_fault f;
    EXPECT_TRUE(m.check(f)) << f.what << " at cell " << f.cell;
  }
}

// Both burn in phases 0, 2 and 4. Parity changes with every tick, so after entering column 15 in
// an odd phase, both waiting there and stepping on to column 16 meet an even one.
TEST(Route, TwoSizzlersOfOnePhaseSideBySideCannotBePassed) {
  test_map m = plain_mission();
  m.wall_down(15);
  m.wall_down(16);
  m.put(5, 15, MG_SIZZLER, '2');
  m.put(5, 16, MG_SIZZLER, '2');
  route_fault f;
  EXPECT_FALSE(m.check(f));
}

TEST(Route, TheKeyQuestWantsItsKeyAndNoPerson) {
  test_map m(MAP_KEYQUEST);
  m.put(5, 10, MG_FLOPPY);
  m.put(5, 20, MG_COMP1);
  m.put(5, 40, MG_ESCAPE);
  m.put(7, 44, MG_SCUBA);
  route_fault f;
  EXPECT_TRUE(m.check(f)) << f.what;
  m.put(3, 3, MG_PERSON);
  EXPECT_FALSE(m.check(f));
  EXPECT_EQ(f.cell, m.at(3, 3));
}

TEST(Route, TheLairsLockedExitOpensOnlyWithTheDiskRead) {
  test_map m(MAP_LAIR);
  // Dr. Xybor behind a wall whose one opening is the exit.
  m.wall_down(40);
  m.put(8, 40, MG_ESCAPE);
  m.put(8, 48, MG_PERSON);
  route_fault f;
  ASSERT_FALSE(m.check(f));
  EXPECT_EQ(f.cell, m.at(8, 48));
  // Disk and computer go left of the wall at column 40, where they can be reached before the exit.
  // Nothing else changes between the two checks, so they alone open it.
  m.put(3, 10, MG_FLOPPY);
  m.put(12, 20, MG_COMP2);
  EXPECT_TRUE(m.check(f)) << f.what;
}

}  // namespace
