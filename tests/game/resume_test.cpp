// Where a known agent resumes: the position checks at login, the waves
// credited from outside, and the exit cells of the rim stored one cell
// inward at the end of the call.
#include <gtest/gtest.h>

#include "tests/fixture/game_dir.h"
#include "tests/fixture/world.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

const char* const kCaller = "Ri Resume";

struct resume_case {
  const char* name;
  int module, zone, position;
  int module_after, zone_after, position_after;
};

// The zone map's first row is 54 cells, the center's 30; a module other
// than the center and the zone map means the last call did not end
// through the exit routine.
const resume_case resumes[] = {
    {"CenterFirstRow", 1, 1, 29, 1, 1, 211},
    {"CenterSecondRow", 1, 1, 30, 1, 1, 30},
    {"ZoneFirstRow", 2, 5, 53, 1, 1, 211},
    {"ZoneSecondRow", 2, 5, world::zone_cell(2, 10), 2, 5, world::zone_cell(2, 10)},
    {"ZoneNegative", 2, 5, -3, 1, 1, 211},
    {"ZoneThirtyThree", 2, 33, world::zone_cell(8, 20), 1, 1, 211},
    {"Battle", 4, 5, world::zone_cell(8, 20), 1, 1, 211},
    {"Mission", 3, 5, world::zone_cell(8, 20), 1, 1, 211},
    {"Unassigned", 7, 5, world::zone_cell(8, 20), 1, 1, 211},
    // Records changed from outside the game: a zone that is not in the world,
    // a cell past the end of the map.
    {"ZoneZero", 2, 0, world::zone_cell(8, 20), 1, 1, 211},
    {"ZonePastTheWorld", 2, 150, world::zone_cell(8, 20), 1, 1, 211},
    {"ZoneCellPastTheMap", 2, 5, 5000, 1, 1, 211},
    {"ZoneLastCell", 2, 5, 863, 2, 5, 863},
    {"CenterCellPastTheMap", 1, 1, 480, 1, 1, 211},
};

void PrintTo(const resume_case& c, std::ostream* os) { *os << c.name; }

class Resume : public testing::TestWithParam<resume_case> {};

TEST_P(Resume, PositionCheckAtLogin) {
  const resume_case& c = GetParam();
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  ASSERT_TRUE(world::write_zone(dir, 5, world::open_zone()));
  game_fixture::add_agent(dir, kCaller, "Ri",
                          {{"p_flag1a", std::to_string(c.module)},
                           {"p_zone", std::to_string(c.zone)},
                           {"p_position", std::to_string(c.position)},
                           {"p_rank", "6"},
                           {"p_exper", "30000"}});
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  // A hang-up saves without the lodging question of the center.
  game.hang_up();
  EXPECT_EQ(game.wait_exit(), 10);
  auto agent = game_fixture::read_agent(dir, kCaller);
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->num("p_flag1a"), c.module_after);
  EXPECT_EQ(agent->num("p_zone"), c.zone_after);
  EXPECT_EQ(agent->num("p_position"), c.position_after);
}

INSTANTIATE_TEST_SUITE_P(Login, Resume, testing::ValuesIn(resumes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Resume, ExitCellsOfTheRimAreStoredOneCellInward) {
  struct rim_case {
    int row, col, row_after, col_after;
  };
  // Row 2 or 15 at column 35 and column 2 or 53 at row 9 lie before the
  // doors in the middle of each side; every other cell stays.
  const rim_case rims[] = {{2, 35, 3, 35},  {15, 35, 14, 35}, {9, 2, 9, 3},
                           {9, 53, 9, 52},  {2, 36, 2, 36},   {10, 2, 10, 2},
                           {3, 35, 3, 35}};
  for (const rim_case& r : rims) {
    SCOPED_TRACE(testing::Message() << "row " << r.row << " col " << r.col);
    GameDir dir;
    ASSERT_TRUE(dir.ok()) << dir.error();
    ASSERT_TRUE(world::write_zone(dir, 5, world::open_zone()));
    game_fixture::add_agent(dir, kCaller, "Ri",
                            {{"p_flag1a", "2"},
                             {"p_zone", "5"},
                             {"p_position", std::to_string(world::zone_cell(r.row, r.col))},
                             {"p_rank", "6"},
                             {"p_exper", "30000"}});
    PtyProgram game(game_fixture::local_play(dir, kCaller));
    ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
    ASSERT_EQ(game.screen().cell(r.row, r.col).ch, U'☻') << game.screen().dump();
    game.type("Q");
    EXPECT_EQ(game.wait_exit(), 10);
    auto agent = game_fixture::read_agent(dir, kCaller);
    ASSERT_TRUE(agent);
    EXPECT_EQ(agent->num("p_position"), world::zone_cell(r.row_after, r.col_after));
    EXPECT_EQ(agent->num("p_flag1a"), 2);
  }
}

TEST(Resume, WavesGrantedFromOutsideAreCreditedOnce) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  // The stored field "p_waves" carries the waves to credit; the agent's
  // waves are "p_flag2c".
  game_fixture::add_agent(dir, kCaller, "Ri",
                          {{"p_waves", "10"}, {"p_rank", "6"}, {"p_exper", "30000"}});
  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call + 1);
    PtyProgram game(game_fixture::local_play(dir, kCaller));
    ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
    game.type("Q");
    EXPECT_EQ(game.wait_exit(), 10);
    auto agent = game_fixture::read_agent(dir, kCaller);
    ASSERT_TRUE(agent);
    EXPECT_EQ(agent->num("p_flag2c"), 35);
    EXPECT_EQ(agent->num("p_waves"), 0);
  }
}

}  // namespace
