// Two nodes on one game directory at once.
#include <gtest/gtest.h>

#include "tests/fixture/game_dir.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

TEST(TwoNodes, BothAgentsShowInTheRankingsWithTheirNodes) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::add_agent(dir, "Anna Berg", "Annie", {{"p_rank", "3"}, {"p_exper", "9000"}});
  game_fixture::add_agent(dir, "Bo Lind", "Bobo", {{"p_rank", "3"}, {"p_exper", "8000"}});
  PtyProgram one(game_fixture::door_play(dir, dir.door_sys("Anna Berg", 1), 1));
  PtyProgram two(game_fixture::door_play(dir, dir.door_sys("Bo Lind", 2), 2));
  // Both logins must be through before the list is opened: the checks below expect each agent to
  // be shown as playing on its node.
  ASSERT_TRUE(game_fixture::known_agent(one)) << one.last_failure();
  ASSERT_TRUE(game_fixture::known_agent(two)) << two.last_failure();
  two.type("S");
  ASSERT_TRUE(two.wait_for("AGENT RANKS")) << two.last_failure();
  ASSERT_TRUE(two.wait_for("Bobo")) << two.last_failure();
  ASSERT_TRUE(two.wait_for("Annie")) << two.last_failure();
  // The names can arrive before the rest of their rows, so the cells are read only after the
  // output has settled.
  two.wait_reply();
  const harness::Screen& s = two.screen();
  // Rows count from 1, so 0 means the alias was not found. Searching by alias keeps the test
  // independent of the order in which the two are ranked.
  int annie = 0, bobo = 0;
  for (int row = 1; row <= 24; ++row) {
    std::string text = s.row_text(row);
    if (text.find("Annie") != std::string::npos) annie = row;
    if (text.find("Bobo") != std::string::npos) bobo = row;
  }
  ASSERT_NE(annie, 0) << s.dump();
  ASSERT_NE(bobo, 0) << s.dump();
  // The node column, in yellow for an agent playing now.
  EXPECT_EQ(s.cell(annie, 7).ch, U'1') << s.dump();
  EXPECT_EQ(s.cell(bobo, 7).ch, U'2') << s.dump();
  EXPECT_EQ(s.cell(annie, 7).fg, 14);
  EXPECT_EQ(s.cell(bobo, 7).fg, 14);
  // Node 1 quits from its map while node 2 still has the rankings open, so each program has to end
  // by itself with 10.
  one.type("Q");
  EXPECT_EQ(one.wait_exit(), 10);
  two.type(" ");
  ASSERT_TRUE(two.wait_for("Gleckles:")) << two.last_failure();
  // Keys typed while the map is drawn are dropped: wait until it stands.
  two.wait_reply();
  two.type("Q");
  EXPECT_EQ(two.wait_exit(), 10);
}

}  // namespace
