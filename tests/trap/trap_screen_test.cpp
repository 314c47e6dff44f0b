// The trap game in the real program. The random generator is scripted to
// give 50 every time: the tunnel then drifts right on every cycle and a
// caller who steers nothing is caught after 15 cycles, a battle offer waits
// for the 22nd step and no other event of the zone map fires.
#include <gtest/gtest.h>

#include <string>

#include "tests/fixture/game_dir.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

game_fixture::Play dice() {
  game_fixture::Play play;
  play.random = "50";
  return play;
}

// An agent past the beginners' hints at rank 6, on zone 1 beside the center.
void add_runner(const GameDir& dir, std::initializer_list<std::pair<std::string, std::string>> values) {
  game_fixture::add_agent(dir, "Tia Trap", "Tia", {{"p_rank", "6"}, {"p_exper", "30000"}, {"p_gleckles", "100"}});
  game_fixture::set_agent(dir, "Tia Trap", values);
}

// From the trap's first screen: Enter starts the tunnel; nothing steers.
void run_tunnel(PtyProgram& game) {
  ASSERT_TRUE(game.wait_for("Press ENTER when you are ready")) << game.last_failure();
  EXPECT_NE(game.screen().row_text(6).find("Your High Trap Score:    7 /"), std::string::npos)
      << game.screen().dump();
  game.type("\r");
  ASSERT_TRUE(game.wait_for("EXPERIENCE!", 15000)) << game.last_failure();
  EXPECT_NE(game.screen().row_text(16).find("15 EXPERIENCE!"), std::string::npos) << game.screen().dump();
  EXPECT_NE(game.screen().row_text(6).find("Your High Trap Score:    7 /     15"), std::string::npos) << game.screen().dump();
  game.type("\r");
}

TEST(TrapGame, TheEighteenthStepSpringsItAndTheScorePaysTheBonus) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  add_runner(dir, {{"p_battle", "16"}, {"p_traplim", "3"}, {"p_trapsc", "7"}});
  PtyProgram game(game_fixture::local_play(dir, "Tia Trap", dice()));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  for (int step = 1; step < 18; ++step) {
    game.type("5");
    ASSERT_TRUE(game.wait_reply()) << game.last_failure();
    ASSERT_EQ(game.screen().row_text(14).find("TRAP"), std::string::npos) << "step " << step;
  }
  game.type("5");
  ASSERT_TRUE(game.wait_for("IT'S A TRAP!")) << game.last_failure();
  // While the tunnel runs the agent stands in module 0 for the other nodes.
  ASSERT_TRUE(game.wait_for("Press ENTER")) << game.last_failure();
  auto running = game_fixture::read_agent(dir, "Tia Trap");
  ASSERT_TRUE(running);
  EXPECT_EQ(running->num("p_flag1a"), 0);
  EXPECT_EQ(running->num("p_traplim"), 2);

  run_tunnel(game);
  // 5 + 15 x (6 - 1)
  ASSERT_TRUE(game.wait_for("Bonus Experience: 80, Bonus Gleckles: 80")) << game.last_failure();
  game.type(" ");
  ASSERT_TRUE(game.wait_for("Map/Danger:")) << game.last_failure();
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10);
  auto agent = game_fixture::read_agent(dir, "Tia Trap");
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->num("p_flag1a"), 2);
  EXPECT_EQ(agent->num("p_exper"), 30000 + 15 + 80);
  EXPECT_EQ(agent->num("p_gleckles"), 100 + 15 + 80);
  EXPECT_EQ(agent->num("p_trapsc"), 15);
  EXPECT_EQ(agent->num("p_traplim"), 2);
}

TEST(TrapGame, TheChiefTestersKeyKeepsTheBetterScoreTheModuleAndNoTrapsBelowNone) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  dir.config({"Tester Tia Trap"});
  // In the center with a best score above this game's; a tester's login
  // refreshes the day's three traps.
  add_runner(dir, {{"p_flag1a", "1"}, {"p_trapsc", "40"}});
  PtyProgram game(game_fixture::local_play(dir, "Tia Trap", dice()));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  for (int round = 1; round <= 4; ++round) {
    game.type("@");
    ASSERT_TRUE(game.wait_for("Press ENTER")) << "round " << round << "\n" << game.last_failure();
    game.type("\r");
    ASSERT_TRUE(game.wait_for("15 EXPERIENCE!", 15000)) << game.last_failure();
    game.type("\r");
    ASSERT_TRUE(game.wait_for("Bonus Experience: 80")) << game.last_failure();
    game.type(" ");
    // Back in the center, redrawn after the record was written.
    ASSERT_TRUE(game.wait_for("[Letter] Room")) << game.last_failure();
    ASSERT_TRUE(game.wait_reply()) << game.last_failure();
  }
  // The record is flushed after each game.
  auto agent = game_fixture::read_agent(dir, "Tia Trap");
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->num("p_flag1a"), 1);
  EXPECT_EQ(agent->num("p_trapsc"), 40);
  EXPECT_EQ(agent->num("p_traplim"), 0);
  EXPECT_EQ(agent->num("p_exper"), 30000 + 4 * 95);
}

TEST(TrapGame, OthersCannotUseTheChiefTestersKey) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  add_runner(dir, {{"p_traplim", "3"}});
  PtyProgram game(game_fixture::local_play(dir, "Tia Trap", dice()));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  game.type("@");
  ASSERT_TRUE(game.wait_reply()) << game.last_failure();
  EXPECT_EQ(game.screen().text().find("TRAP"), std::string::npos) << game.screen().dump();
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10);
  EXPECT_EQ(game_fixture::read_agent(dir, "Tia Trap")->num("p_traplim"), 3);
}

}  // namespace
