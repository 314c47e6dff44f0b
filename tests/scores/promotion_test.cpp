// Promotion as the status box shows the experience: one message and one
// pause per rank gained, the maximum life raised while it is 997 or less.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/fixture/game_dir.h"
#include "tests/harness/pty_program.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

const char* const kCaller = "Pat Promo";

struct Promotion {
  const char* name;
  const char* rank;
  const char* exper;
  const char* maxlife;
  int promotions;
  long rank_after, maxlife_after;
};

void PrintTo(const Promotion& c, std::ostream* os) { *os << c.name; }

class RankIncrease : public ::testing::TestWithParam<Promotion> {};

TEST_P(RankIncrease, PromotesAsFarAsTheExperienceAllows) {
  const Promotion& p = GetParam();
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  // Rank 3 and above skip the introduction; a lower rank sees it first.
  game_fixture::add_agent(dir, kCaller, "Pat",
                          {{"p_rank", p.rank}, {"p_exper", p.exper}, {"p_maxlife", p.maxlife}});
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  int seen = 0;
  for (int step = 0; step < 20; ++step) {
    ASSERT_TRUE(game.wait_reply());
    const harness::Screen& s = game.screen();
    if (s.contains("PROMOTION!")) {
      // Each rank gained pauses with its own message.
      ++seen;
      game.type(" ");
    } else if (game_fixture::login_pause(s)) {
      game.type(" ");
    } else if (s.contains("Gleckles:")) {
      break;
    }
  }
  ASSERT_TRUE(game.wait_for("Gleckles:")) << game.last_failure();
  EXPECT_EQ(seen, p.promotions);
  // After the last pause the message is gone and the menu line is back.
  ASSERT_TRUE(game.wait_reply());
  EXPECT_EQ(game.screen().row_text(19), "") << game.screen().dump();
  EXPECT_NE(game.screen().row_text(23).find("[Q]uit"), std::string::npos) << game.screen().dump();
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10);
  const auto agent = game_fixture::read_agent(dir, kCaller);
  ASSERT_TRUE(agent.has_value());
  EXPECT_EQ(agent->num("p_rank"), p.rank_after);
  EXPECT_EQ(agent->num("p_maxlife"), p.maxlife_after);
}

INSTANTIATE_TEST_SUITE_P(
    Ranks, RankIncrease,
    ::testing::Values(Promotion{"OneRank", "1", "2000", "997", 1, 2, 1001},
                      Promotion{"TwoRanksAtOnce", "1", "4000", "998", 2, 3, 998},
                      Promotion{"JustShort", "2", "3999", "10", 0, 2, 10},
                      Promotion{"FromRankFive", "5", "25000", "20", 1, 6, 24},
                      // 182 x 182 no longer fits in 16 bits; the threshold must not wrap.
                      Promotion{"PastRank181", "182", "33000000", "100", 0, 182, 100}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
