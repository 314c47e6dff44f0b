// The day's diamonds at a zone load: p_quota of them in runs to the right
// of a drawn cell, only on free cells below column 53. The random generator
// gives one value every time, so every draw is the same cell: once it holds
// a diamond, no run starts anywhere else.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/fixture/game_dir.h"
#include "tests/fixture/screen_text.h"
#include "tests/fixture/world.h"
#include "tests/harness/pty_program.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;
using Cell = std::pair<int, int>;

const char* const kCaller = "Dia Mond";
constexpr int kZone = 5;

struct Scatter {
  const char* name;
  int quota;
  Cell drawn;                // the cell every draw of randnum(864) gives
  std::vector<Cell> walls;   // drawn into the open zone
  std::vector<Cell> diamonds;
};

void PrintTo(const Scatter& c, std::ostream* os) { *os << c.name; }

// randnum(864) is 1 + value mod 864, and the run starts at that cell index
// less one.
std::string value_for(Cell cell) { return std::to_string(world::zone_cell(cell.first, cell.second)); }

class ZoneScatter : public ::testing::TestWithParam<Scatter> {};

TEST_P(ZoneScatter, TheDaysQuotaLiesInRunsOnFreeCells) {
  const Scatter& c = GetParam();
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  world::Layout z = world::open_zone();
  for (const Cell& w : c.walls) z.put(w.first, w.second, 0xDB);
  ASSERT_TRUE(world::write_zone(dir, kZone, z));
  // Refreshed today already, so the login keeps the quota.
  game_fixture::add_agent(dir, kCaller, "Mond",
                          {{"p_zone", std::to_string(kZone)},
                           {"p_position", std::to_string(world::zone_cell(12, 30))},
                           {"p_rank", "6"},
                           {"p_exper", "30000"},
                           {"p_quota", std::to_string(c.quota)}});
  game_fixture::Play play;
  play.random = value_for(c.drawn);
  PtyProgram game(game_fixture::local_play(dir, kCaller, play));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  const harness::Screen& s = game.screen();
  std::set<Cell> shown;
  for (int row = 1; row <= 16; ++row)
    for (int col = 1; col <= 54; ++col)
      if (s.cell(row, col).ch == U'♦') {
        shown.insert({row, col});
        EXPECT_EQ(s.cell(row, col).attribute(), 14) << row << "," << col << "\n" << s.dump_colours();
      }
  EXPECT_EQ(shown, std::set<Cell>(c.diamonds.begin(), c.diamonds.end())) << s.dump();
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10) << game.last_failure();
  auto agent = game_fixture::read_agent(dir, kCaller);
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->num("p_quota"), c.quota);
}

INSTANTIATE_TEST_SUITE_P(
    Loads, ZoneScatter,
    ::testing::Values(
        Scatter{"ARunToTheRightOfTheDrawnCell", 3, {5, 10}, {}, {{5, 10}, {5, 11}, {5, 12}}},
        // The test comes after each try: with nothing to place, the first
        // try still places one.
        Scatter{"AQuotaOfZeroStillPlacesOne", 0, {5, 10}, {}, {{5, 10}}},
        // Column 53 takes none: the run ends at 52.
        Scatter{"NoneInColumn53", 5, {8, 51}, {}, {{8, 51}, {8, 52}}},
        // A wall ends the run; a wall drawn takes none.
        Scatter{"AWallEndsTheRun", 5, {5, 10}, {{5, 12}}, {{5, 10}, {5, 11}}},
        Scatter{"NoneOnAWall", 5, {5, 10}, {{5, 10}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
