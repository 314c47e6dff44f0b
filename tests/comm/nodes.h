// Several real programs on one game directory: agents "Caller n" with the
// alias "Agentn", node n + 1 on a DOOR.SYS of its own, each on the first
// zone as a new agent stands, or in the center's entrance.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/fixture/fields.h"
#include "tests/fixture/game_dir.h"
#include "tests/harness/pty_program.h"

namespace comm_nodes {

inline std::string caller_name(int n) { return "Caller " + std::to_string(n); }
inline std::string alias_of(int n) { return "Agent" + std::to_string(n); }

enum class Start { zone, center };

// Rank 6 shows no beginner hints.
inline void add_agents(const game_fixture::GameDir& dir, int count, Start where = Start::zone) {
  for (int n = 0; n < count; ++n)
    game_fixture::add_agent(dir, caller_name(n), alias_of(n),
                            {{"p_rank", "6"}, {"p_exper", "20000"},
                             {game_fixture::field::module, where == Start::center ? "1" : "2"}});
}

inline std::unique_ptr<harness::PtyProgram> start_node(const game_fixture::GameDir& dir, int n) {
  return std::make_unique<harness::PtyProgram>(
      game_fixture::door_play(dir, dir.door_sys(caller_name(n), n + 1), n + 1));
}

// Keys one at a time, each after the screen stands: the loop drops keys
// typed while it draws.
inline void keys(harness::PtyProgram& game, const std::string& typed) {
  for (char k : typed) {
    game.type(std::string(1, k));
    game.wait_reply();
  }
}

class Nodes : public ::testing::Test {
 protected:
  // `count` agents, each logged in on its own node.
  void start(int count, Start where = Start::zone) {
    ASSERT_TRUE(dir.ok()) << dir.error();
    add_agents(dir, count, where);
    for (int n = 0; n < count; ++n) nodes.push_back(start_node(dir, n));
    for (auto& node : nodes) ASSERT_TRUE(game_fixture::known_agent(*node)) << node->last_failure();
    for (auto& node : nodes) node->wait_reply();
  }
  void TearDown() override {
    for (auto& node : nodes) {
      if (!node->running()) continue;
      node->hang_up();
      node->wait_exit();
    }
  }
  harness::PtyProgram& node(int n) { return *nodes[static_cast<size_t>(n)]; }

  game_fixture::GameDir dir;
  std::vector<std::unique_ptr<harness::PtyProgram>> nodes;
};

}  // namespace comm_nodes
