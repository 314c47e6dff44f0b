// The roaming stranger on the zone map: where it first shows up, how it
// wanders, and its catch, which offers the lab once a day. The random
// generator is scripted; 74 makes randnum(100) 75, the roll that starts the
// stranger, and makes randnum(864) 75: row 2, column 22. The agent stands
// still ("5") so that only the stranger moves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "tests/fixture/game_dir.h"
#include "tests/fixture/screen_text.h"
#include "tests/fixture/world.h"
#include "tests/harness/pty_program.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

const char* const kCaller = "Rhea Roam";
constexpr int kZone = 5;
constexpr int kStrangerColour = 10;  // light green on black

struct Spot {
  int row = 0, col = 0;
  bool found() const { return row != 0; }
};

// The stranger's figure: character 2 in light green (the agent's is light
// cyan). Counts every such cell into *count.
Spot stranger(const harness::Screen& s, int* count) {
  Spot spot;
  *count = 0;
  for (int row = 1; row <= 16; ++row)
    for (int col = 1; col <= 54; ++col)
      if (s.cell(row, col).ch == U'☻' && s.cell(row, col).attribute() == kStrangerColour) {
        spot = {row, col};
        ++*count;
      }
  return spot;
}

// An agent on the zone map, refreshed today (so that the stored values
// stand), with no other event of the step due: no trap, Venus or mission,
// and the day's diamonds at most the one a quota of 0 can place.
void place_agent(const GameDir& dir, int row, int col) {
  game_fixture::add_agent(dir, kCaller, "Rhea",
                          {{"p_zone", std::to_string(kZone)},
                           {"p_position", std::to_string(world::zone_cell(row, col))},
                           {"p_rank", "6"},
                           {"p_exper", "30000"},
                           {"p_quota", "0"},
                           {"p_traplim", "0"},
                           {"p_flag4", "0"},
                           {"p_missflag", "0"}});
}

PtyProgram play(const GameDir& dir, const std::string& dice, const std::string& date = "19951021") {
  game_fixture::Play p;
  p.random = dice;
  p.date = date;
  return PtyProgram(game_fixture::local_play(dir, kCaller, p));
}

// Stands still until the first appearance's text shows; false after
// `steps` steps without it.
bool until_the_stranger_shows(PtyProgram& game, int steps) {
  for (int i = 0; i < steps; ++i) {
    game.type("5");
    if (!game.wait_reply()) return false;
    if (game.screen().contains("starts to follow you")) return true;
  }
  return false;
}

// The draws cycle through 74 (the start, and the only cell of the three it
// may stand on), 159 (randnum(864) 160: column 53) and 245 (246: a wall).
// As directions they are left, up and down.
TEST(RoamingStranger, ShowsUpOnAFreeCellLeftOfColumn53AndWandersOneFreeCellAStep) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  world::Layout z = world::open_zone();
  z.put(5, 31, 0xDB);
  ASSERT_TRUE(world::write_zone(dir, kZone, z));
  place_agent(dir, 12, 30);
  PtyProgram game = play(dir, "74,159,245");
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  ASSERT_TRUE(until_the_stranger_shows(game, 3)) << game.last_failure();
  const harness::Screen& s = game.screen();
  int count = 0;
  Spot at = stranger(s, &count);
  EXPECT_EQ(count, 1) << s.dump_colours();
  EXPECT_EQ(at.row, 2) << s.dump();
  EXPECT_EQ(at.col, 22) << s.dump();
  EXPECT_NE(s.row_text(18).find("A stranger in a stained lab coat"), std::string::npos) << s.dump();
  game.type(" ");
  ASSERT_TRUE(game.wait_reply());
  // Its lines go with the key; the menu line stands on row 23.
  for (int row = 17; row <= 22; ++row) EXPECT_EQ(s.row_text(row), "") << "row " << row << "\n" << s.dump();
  EXPECT_NE(s.row_text(23).find("one pack"), std::string::npos) << s.dump();
  EXPECT_TRUE(game_fixture::agent_at(game, 12, 30)) << s.dump();
  bool moved = false;
  for (int step = 0; step < 8; ++step) {
    game.type("5");
    ASSERT_TRUE(game.wait_reply());
    const Spot next = stranger(s, &count);
    ASSERT_EQ(count, 1) << "step " << step << "\n" << s.dump_colours();
    // One cell along a row or a column, or none when every try met a wall
    // or a diamond; never onto the layout's walls or past column 53.
    EXPECT_LE(std::abs(next.row - at.row) + std::abs(next.col - at.col), 1) << "step " << step << "\n" << s.dump();
    EXPECT_EQ(z.at(next.row, next.col), ' ') << "step " << step << "\n" << s.dump();
    EXPECT_LE(next.col, 53) << s.dump();
    // The cell it left shows the zone's own cell again.
    if (next.row != at.row || next.col != at.col) {
      moved = true;
      EXPECT_EQ(s.cell(at.row, at.col).ch, U' ') << "step " << step << "\n" << s.dump();
    }
    at = next;
  }
  EXPECT_TRUE(moved) << s.dump();
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10) << game.last_failure();
  auto agent = game_fixture::read_agent(dir, kCaller);
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->num("p_flag2a"), 1);  // not caught: it may come back today
}

// The stranger's position is a screen position kept across zones: after
// the agent walks into the zone to the right, the stranger's next step
// leaves a cell that is a wall there, and the wall shows again. Draws: 74
// (the start; left) and 105 (randnum(864) 106, in column 53; down). In zone
// 5 the stranger is walled in on row 2, column 22.
TEST(RoamingStranger, TheCellItLeavesInAnotherZoneShowsThatZonesLayout) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  world::Layout five = world::open_zone();
  for (auto [row, col] : {std::pair{2, 21}, {2, 23}, {3, 22}}) five.put(row, col, 0xDB);
  five.put(9, 53, '/');
  ASSERT_TRUE(world::write_zone(dir, kZone, five));
  world::Layout fifteen = world::open_zone();
  fifteen.put(2, 22, 0xDB);
  ASSERT_TRUE(world::write_zone(dir, kZone + 10, fifteen));
  place_agent(dir, 9, 52);
  PtyProgram game = play(dir, "74,105");
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  ASSERT_TRUE(until_the_stranger_shows(game, 3)) << game.last_failure();
  const harness::Screen& s = game.screen();
  int count = 0;
  const Spot at = stranger(s, &count);
  ASSERT_EQ(at.row, 2) << s.dump();
  ASSERT_EQ(at.col, 22) << s.dump();
  game.type(" ");
  ASSERT_TRUE(game.wait_reply());
  game.type("6");
  ASSERT_TRUE(game.wait_for(world::danger_line(kZone + 10, 16))) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  EXPECT_EQ(s.cell(2, 22).ch, U'█') << s.dump();
  for (int step = 0; step < 3 && !stranger(s, &count).found(); ++step) {
    game.type("5");
    ASSERT_TRUE(game.wait_reply());
  }
  const Spot next = stranger(s, &count);
  ASSERT_TRUE(next.found()) << s.dump();
  EXPECT_EQ(std::abs(next.row - 2) + std::abs(next.col - 22), 1) << s.dump();
  EXPECT_EQ(s.cell(2, 22).ch, U'█') << s.dump();
  game.hang_up();
  EXPECT_EQ(game.wait_exit(), 10) << game.last_failure();
}

// The stranger shows up on the agent's own square: the catch offers the
// lab; it clears p_roamer, so the stranger stays away for the rest of the
// day, on this run and the next, and comes back with the next day's refresh.
TEST(RoamingStranger, ItsCatchOffersTheLabOnceADay) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  ASSERT_TRUE(world::write_zone(dir, kZone, world::open_zone()));
  place_agent(dir, 2, 22);
  {
    PtyProgram game = play(dir, "74");
    ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
    ASSERT_TRUE(game.wait_reply());
    ASSERT_TRUE(until_the_stranger_shows(game, 1)) << game.last_failure();
    game.type(" ");
    ASSERT_TRUE(game.wait_for("Step into the roaming lab?")) << game.last_failure();
    game.type("N");
    ASSERT_TRUE(game.wait_for("tips his hat")) << game.last_failure();
    game.type("Y");
    ASSERT_TRUE(game.wait_reply());
    for (int step = 0; step < 5; ++step) {
      game.type("5");
      ASSERT_TRUE(game.wait_reply());
      EXPECT_FALSE(game.screen().contains("starts to follow you")) << game.screen().dump();
      EXPECT_FALSE(game.screen().contains("roaming lab")) << game.screen().dump();
    }
    game.type("Q");
    EXPECT_EQ(game.wait_exit(), 10) << game.last_failure();
  }
  auto agent = game_fixture::read_agent(dir, kCaller);
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->num("p_flag2a"), 0);
  {
    PtyProgram game = play(dir, "74");
    ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
    ASSERT_TRUE(game.wait_reply());
    EXPECT_FALSE(until_the_stranger_shows(game, 3)) << game.screen().dump();
    game.type("Q");
    EXPECT_EQ(game.wait_exit(), 10) << game.last_failure();
  }
  {
    PtyProgram game = play(dir, "74", "19951022");
    ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
    ASSERT_TRUE(game.wait_reply());
    EXPECT_TRUE(until_the_stranger_shows(game, 3)) << game.screen().dump();
    game.hang_up();
    EXPECT_EQ(game.wait_exit(), 10) << game.last_failure();
  }
}

}  // namespace
