// First calls at the same moment on several nodes: the alias check and the
// append are one step, so racing nodes never leave two agents with one alias,
// nor two agents of one caller. Each try starts four real programs, brings
// them to the alias prompt, types the alias into all of them and then sends
// the four Enters back to back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/fixture/game_dir.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

constexpr int kNodes = 4;
constexpr int kTries = 6;

// What a caller sees once the typed alias was taken in: the welcome of a
// new agent, the taken alias, or (the agent was made on another node) the
// login going on with the sex question.
bool settled(PtyProgram& game) {
  for (int waited = 0; waited < 15000; waited += 100) {
    game.wait_reply();
    const harness::Screen& s = game.screen();
    if (s.contains("Welcome to the Xybor") || s.contains("alias is taken") || s.contains("(M)ale")) return true;
    if (!game.running()) return false;
  }
  return false;
}

struct Race {
  const char* name;
  bool same_caller;  // one caller on every node (else one alias for four callers)
};

class FirstCalls : public ::testing::TestWithParam<Race> {};

TEST_P(FirstCalls, NeverLeaveTwoAgentsOfOneAliasOrCaller) {
  const Race race = GetParam();
  for (int t = 0; t < kTries; ++t) {
    SCOPED_TRACE("try " + std::to_string(t + 1));
    GameDir dir;
    ASSERT_TRUE(dir.ok()) << dir.error();
    std::vector<std::unique_ptr<PtyProgram>> nodes;
    for (int n = 1; n <= kNodes; ++n) {
      const std::string caller = race.same_caller ? "Rae Racer" : "Racer " + std::to_string(n);
      nodes.push_back(std::make_unique<PtyProgram>(game_fixture::door_play(dir, dir.door_sys(caller, n), n)));
    }
    for (auto& game : nodes) ASSERT_TRUE(game_fixture::to_alias_prompt(*game)) << game->last_failure();
    for (int n = 0; n < kNodes; ++n) nodes[n]->type(race.same_caller ? "Rae" + std::to_string(n) : "Twin");
    for (auto& game : nodes) game->wait_reply();
    for (auto& game : nodes) game->type("\r");
    for (auto& game : nodes) ASSERT_TRUE(settled(*game)) << game->screen().dump();
    for (auto& game : nodes) game->hang_up();
    for (auto& game : nodes) game->wait_exit();

    int live = 0, twins = 0, racers = 0;
    for (const auto& agent : game_fixture::read_agents(dir)) {
      if (agent.deleted) continue;
      ++live;
      if (agent.text("p_alias") == "Twin") ++twins;
      if (agent.text("p_name") == "Rae Racer") ++racers;
    }
    if (race.same_caller) {
      EXPECT_EQ(racers, 1);
      EXPECT_EQ(live, 1);
    } else {
      EXPECT_EQ(twins, 1);
      EXPECT_EQ(live, 1);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Race, FirstCalls,
                         ::testing::Values(Race{"SameAliasOnFourNodes", false}, Race{"SameCallerOnFourNodes", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
