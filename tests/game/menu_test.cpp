// The bottom menu is one line on row 23 in every module that shows it: a
// menu that runs past column 80 wraps onto row 24 on a caller's terminal.
#include <gtest/gtest.h>

#include "tests/fixture/game_dir.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

TEST(BottomMenu, StaysOnRow23OnTheZoneMapAndInTheCenter) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  PtyProgram game(game_fixture::local_play(dir, "Meg Menu"));
  ASSERT_TRUE(game_fixture::new_agent(game, "Meg")) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  // A new agent stands below the center door of zone 1.
  EXPECT_NE(game.screen().row_text(23).find("[Q]uit"), std::string::npos) << game.screen().dump();
  EXPECT_EQ(game.screen().row_text(24), "") << game.screen().dump();
  game.type("8");
  ASSERT_TRUE(game.wait_for("CENTER LOBBY")) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  EXPECT_NE(game.screen().row_text(23).find("[Q]uit"), std::string::npos) << game.screen().dump();
  EXPECT_EQ(game.screen().row_text(24), "") << game.screen().dump();
}

}  // namespace
