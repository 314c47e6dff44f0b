// The penalty for being zapped in a battle, run by the scores probe on an
// agent of a game directory.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/fixture/game_dir.h"
#include "tests/harness/pty_program.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

// This name is both the agent record that is seeded and the probe's first argument, so the two
// must match for the probe to find its agent.
const char* const kCaller = "Zack Zapped";

// Rank and experience are strings because they go into the record as field values. The outcome is
// a long, compared with the number read back.
struct Penalty {
  const char* name;
  const char* rank;
  const char* exper;
  const char* shown;  // "" when neither docking text shows
  long exper_after;
};

void PrintTo(const Penalty& c, std::ostream* os) { *os << c.name; }

class Demote : public ::testing::TestWithParam<Penalty> {};

TEST_P(Demote, DocksByRankButNeverBelowZero) {
  const Penalty& p = GetParam();
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::add_agent(dir, kCaller, "Zack", {{"p_rank", p.rank}, {"p_exper", p.exper}});
  harness::ProgramOptions options = game_fixture::program(dir, {kCaller, "demote"});
  // The probe replaces the game here, so demote() runs directly and no battle has to be played.
  options.path = XYBOR_SCORES_PROBE;
  PtyProgram probe(options);
  ASSERT_TRUE(probe.wait_for("Any Key...")) << probe.last_failure();
  ASSERT_TRUE(probe.wait_reply());
  const harness::Screen& s = probe.screen();
  EXPECT_TRUE(s.contains("ZAPPED!")) << s.dump();
  // rfind at position 0 is a starts-with test. The two leading blanks put the Z in column 3, the
  // cell checked for colour below.
  EXPECT_EQ(s.row_text(18).rfind("  ZAPPED!", 0), 0u) << "row 18 from column 3\n" << s.dump();
  // The penalty flashes in yellow, the docked amount included.
  auto flashing_yellow = [&](int row, int col) {
    return s.cell(row, col).fg == 14 && s.cell(row, col).blink;
  };
  EXPECT_TRUE(flashing_yellow(18, 3)) << "ZAPPED!";
  if (*p.shown) {
    EXPECT_TRUE(s.contains(p.shown)) << s.dump();
    EXPECT_TRUE(flashing_yellow(19, 3)) << s.dump();
    const std::string docked = s.row_text(19);
    // Only the message with an amount has " points!"; the one that takes everything skips these
    // checks. String indexes count from 0 and columns from 1, so column `points` holds the
    // amount's last digit and `points` + 2 the "p".
    const size_t points = docked.find(" points!");
    if (points != std::string::npos) {
      EXPECT_TRUE(flashing_yellow(19, static_cast<int>(points))) << "the amount\n" << s.dump();
      EXPECT_TRUE(flashing_yellow(19, static_cast<int>(points) + 2)) << "points!\n" << s.dump();
    }
  } else {
    EXPECT_FALSE(s.contains("docks")) << s.dump();
  }
  probe.type(" ");
  // 10 is the status the probe hands to od_exit after the key; 2 and 3 would mean bad arguments or
  // no agent found.
  EXPECT_EQ(probe.wait_exit(), 10);
  // The record is stored by the exit hook, so it can be read only once the probe has ended.
  const auto agent = game_fixture::read_agent(dir, kCaller);
  ASSERT_TRUE(agent.has_value());
  EXPECT_EQ(agent->num("p_exper"), p.exper_after);
  EXPECT_EQ(agent->num("p_rank"), std::stol(p.rank));
}

// The penalty is 50 plus 25 for each rank above the first. Rank 4 loses 50 + 3 x 25 = 125, leaving
// 375 of 500. Rank 1 would lose 50 but has 30, so all of it goes. Rank 10 owes exactly the 275 it
// has and still sees the amount.
INSTANTIATE_TEST_SUITE_P(
    Zapped, Demote,
    ::testing::Values(
        Penalty{"RankOneShort", "1", "30", "every point of experience", 0},
        Penalty{"RankFour", "4", "500", "docks your experience by 125 points!", 375},
        Penalty{"RankTenExactly", "10", "275", "by 275 points!", 0},
        Penalty{"NothingToLose", "3", "0", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
