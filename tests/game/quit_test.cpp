// Ending a call: Q on the zone map, the night in the quarters (by Q in the
// center or by the quarters' own key), and a lost
// carrier in the middle of a step with the next call resuming on the cell.
#include <gtest/gtest.h>

#include "share/cells.h"
#include "tests/fixture/game_dir.h"
#include "tests/fixture/world.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

TEST(Quit, QOnTheZoneMapEndsAtOnce) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::add_agent(dir, "Anna Berg", "Anna", {{"p_rank", "3"}, {"p_gleckles", "7"}});
  PtyProgram game(game_fixture::local_play(dir, "Anna Berg"));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10);
  auto agent = game_fixture::read_agent(dir, "Anna Berg");
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->num("p_gleckles"), 7);
  EXPECT_EQ(agent->num("p_flag1a"), 2);
  EXPECT_EQ(agent->num("p_position"), 211);
}

struct night_case {
  const char* name;
  const char* gleckles;
  const char* shares;
  char answer;
  const char* shown;   // what the answer shows
  bool leaves;
  long gleckles_after, shares_after;
  // Asked by key A in the quarters of the small drawn center instead of Q.
  bool in_quarters = false;
};

// Rank 2: the night costs 125.
const night_case nights[] = {
    {"PaysFromPocket", "200", "0", 'Y', "125 gleckles.", true, 75, 0},
    {"PaysFromAccount", "80", "500", 'Y', "125 gleckles from your account", true, 80, 375},
    {"CannotPay", "80", "100", 'Y', "cannot pay for the night", false, 80, 100},
    {"Declines", "900", "0", 'N', "stay on duty", false, 900, 0},
    {"EnterIsYes", "125", "0", '\r', "125 gleckles.", true, 0, 0},
    {"QuartersPaysFromPocket", "200", "0", 'Y', "125 gleckles.", true, 75, 0, true},
    {"QuartersPaysFromAccount", "80", "500", 'Y', "125 gleckles from your account", true, 80, 375,
     true},
    {"QuartersCannotPay", "80", "100", 'Y', "cannot pay for the night", false, 80, 100, true},
};

void PrintTo(const night_case& c, std::ostream* os) { *os << c.name; }

class NightInTheQuarters : public testing::TestWithParam<night_case> {};

TEST_P(NightInTheQuarters, PaysOrStays) {
  const night_case& c = GetParam();
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::add_agent(dir, "Anna Berg", "Anna",
                          {{"p_rank", "2"},
                           {"p_exper", "3000"},
                           {"p_flag1a", "1"},
                           {"p_gleckles", c.gleckles},
                           {"p_shares", c.shares}});
  if (c.in_quarters) {
    ASSERT_TRUE(world::write_center(dir, world::small_center()));
  }
  PtyProgram game(game_fixture::local_play(dir, "Anna Berg"));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  if (c.in_quarters) {
    // The loop drops keys that arrive while it draws: one key a settled screen.
    for (char k : std::string("888888" "6" "88" "A")) {
      ASSERT_TRUE(game.wait_reply()) << "before " << k;
      if (k == 'A') {
        ASSERT_TRUE(game.screen().contains("QUARTERS")) << game.screen().dump();
      }
      game.type(std::string(1, k));
    }
  } else {
    game.type("Q");
  }
  ASSERT_TRUE(game.wait_for("of 125 gleckles for staying in the quarters?")) << game.last_failure();
  game.type(std::string(1, c.answer));
  ASSERT_TRUE(game.wait_for(c.shown)) << game.last_failure();
  ASSERT_TRUE(game.wait_for("Any Key")) << game.last_failure();
  game.type(" ");
  if (c.leaves) {
    EXPECT_EQ(game.wait_exit(), 10);
  } else {
    ASSERT_TRUE(game.wait_reply());
    EXPECT_TRUE(game.running());
    if (c.in_quarters) {
      EXPECT_EQ(game.screen().cell(7, 14).ch, U'☻') << game.screen().dump();
    }
    // Still in the center: the call goes on until a lost carrier.
    game.hang_up();
    game.wait_exit();
  }
  auto agent = game_fixture::read_agent(dir, "Anna Berg");
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->num("p_gleckles"), c.gleckles_after);
  EXPECT_EQ(agent->num("p_shares"), c.shares_after);
  EXPECT_EQ(agent->num("p_flag1a"), 1);
  EXPECT_EQ(agent->num("p_node"), 0);
}

INSTANTIATE_TEST_SUITE_P(Quit, NightInTheQuarters, testing::ValuesIn(nights),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Quit, LostCarrierMidStepSavesTheCellAndTheNextCallResumesThere) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  // Walk from row 4, column 50 of zone 1 toward whichever side is free.
  const struct {
    char key;
    int delta;
  } steps[] = {{'4', -1}, {'6', 1}, {'2', 54}, {'8', -54}};
  char key = 0;
  int target = 0;
  for (const auto& s : steps) {
    if (game_fixture::zone_glyph(dir, 1, 211 + s.delta) == ' ') {
      key = s.key;
      target = 211 + s.delta;
      break;
    }
  }
  ASSERT_NE(key, 0) << "zone 1 has no free cell beside 211";
  game_fixture::add_agent(dir, "Anna Berg", "Anna", {{"p_rank", "3"}});
  {
    PtyProgram game(game_fixture::local_play(dir, "Anna Berg"));
    ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
    game.type(std::string(1, key));
    game.wait_reply();
    game.type(std::string(1, key));  // the second step is cut off by the hang-up
    game.hang_up();
    EXPECT_EQ(game.wait_exit(), 10);
  }
  auto agent = game_fixture::read_agent(dir, "Anna Berg");
  ASSERT_TRUE(agent);
  long saved = agent->num("p_position");
  EXPECT_TRUE(saved == target || saved == 2 * target - 211) << saved;
  EXPECT_EQ(agent->num("p_node"), 0);
  EXPECT_EQ(agent->num("p_flag1a"), 2);

  PtyProgram again(game_fixture::local_play(dir, "Anna Berg"));
  ASSERT_TRUE(game_fixture::known_agent(again)) << again.last_failure();
  gorow(static_cast<int>(saved), 54, 1, 0);
  EXPECT_EQ(again.screen().cell(frow, fcol).ch, U'☻') << again.screen().dump();
  again.type("Q");
  EXPECT_EQ(again.wait_exit(), 10);
}

}  // namespace
