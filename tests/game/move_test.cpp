// Walking on maps the test draws: the bounds of the direction keys, walls
// pushed against again and again, and the ways out of the center's exit.
#include <gtest/gtest.h>

#include "tests/fixture/game_dir.h"
#include "tests/fixture/screen_text.h"
#include "tests/fixture/world.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

// The map files hold this byte; on the screen it reads back as █, which the wall test looks for at
// (7, 20).
constexpr unsigned char kWall = 0xDB;
const char* const kCaller = "Mo Walker";

using game_fixture::agent_at;
using game_fixture::press;

// Zone 5: free inside its rim, a wall block at (6..7, 20..21).
void prepare_zone(GameDir& dir, int row, int col) {
  ASSERT_TRUE(dir.ok()) << dir.error();
  world::Layout z = world::open_zone();
  for (int r = 6; r <= 7; ++r)
    for (int c = 20; c <= 21; ++c) z.put(r, c, kWall);
  ASSERT_TRUE(world::write_zone(dir, 5, z));
  // The agent is filed before the game starts, so login places it straight on the drawn map. A
  // p_flag1a of 2 puts it out on the zone; prepare_center uses 1 for inside the center.
  game_fixture::add_agent(dir, kCaller, "Mo",
                          {{"p_flag1a", "2"}, {"p_zone", "5"},
                           {"p_position", std::to_string(world::zone_cell(row, col))},
                           {"p_rank", "6"}, {"p_exper", "30000"}});
}

// Ends the game to get its result: the record is read only after the exit, so this must be the
// last use of the game in a test. Gives -1 when the agent has no record.
long stored_position(PtyProgram& game, const GameDir& dir) {
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10);
  auto agent = game_fixture::read_agent(dir, kCaller);
  return agent ? agent->num("p_position") : -1;
}

TEST(Movement, DirectionKeysStopAtTheInnerRing) {
  struct bound_case {
    int row, col;
    char key;
  };
  // Rows 2 and 15, columns 2 and 53 are as far as the keys go.
  const bound_case bounds[] = {{2, 10, '8'}, {2, 10, '7'}, {2, 10, '9'}, {10, 2, '4'},
                               {10, 2, '7'}, {10, 53, '6'}, {10, 53, '9'}, {15, 10, '2'}};
  // A diagonal is refused as a whole: 7 at (10, 2) would land on (9, 1), and the agent must stay
  // on row 10 instead of sliding up to row 9. Each case needs its own directory and game, because
  // stored_position quits.
  for (const bound_case& b : bounds) {
    SCOPED_TRACE(testing::Message() << "key " << b.key << " at " << b.row << "," << b.col);
    GameDir dir;
    prepare_zone(dir, b.row, b.col);
    PtyProgram game(game_fixture::local_play(dir, kCaller));
    ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
    ASSERT_TRUE(agent_at(game, b.row, b.col)) << game.screen().dump();
    press(game, std::string(1, b.key));
    EXPECT_TRUE(agent_at(game, b.row, b.col)) << game.screen().dump();
    EXPECT_EQ(stored_position(game, dir), world::zone_cell(b.row, b.col));
  }
}

TEST(Movement, FreeStepsInEveryDirection) {
  struct step_case {
    char key;
    int drow, dcol;
  };
  // The steps form a closed path: from (10, 30) through (9, 30), (10, 30), (10, 29), (10, 30), (9,
  // 29), (8, 30) and (9, 29) back to (10, 30). It stays well clear of the block at columns 20 and
  // 21, so no step is held up.
  const step_case steps[] = {{'8', -1, 0}, {'2', 1, 0},  {'4', 0, -1}, {'6', 0, 1},
                             {'7', -1, -1}, {'9', -1, 1}, {'1', 1, -1}, {'3', 1, 1}};
  GameDir dir;
  prepare_zone(dir, 10, 30);
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  int row = 10, col = 30;
  for (const step_case& s : steps) {
    press(game, std::string(1, s.key));
    row += s.drow;
    col += s.dcol;
    EXPECT_TRUE(agent_at(game, row, col)) << "after " << s.key << "\n" << game.screen().dump();
  }
  EXPECT_EQ(stored_position(game, dir), world::zone_cell(row, col));
}

TEST(Movement, AWallHoldsTheAgentHoweverOftenItIsPushed) {
  GameDir dir;
  prepare_zone(dir, 8, 20);  // just below the wall block
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  for (int i = 1; i <= 3; ++i) {
    press(game, "8");
    EXPECT_TRUE(agent_at(game, 8, 20)) << "press " << i << "\n" << game.screen().dump();
    // The push must leave the map alone too: the wall cell still shows its block, neither erased
    // nor overdrawn by the agent.
    EXPECT_EQ(game.screen().cell(7, 20).ch, U'█') << "press " << i;
  }
  // The way around it is still open.
  press(game, "4");
  // The 4 led to (8, 19), one column left of the block, so this step up to (7, 19) meets no wall.
  press(game, "8");
  EXPECT_TRUE(agent_at(game, 7, 19)) << game.screen().dump();
  EXPECT_EQ(stored_position(game, dir), world::zone_cell(7, 19));
}

// A center of one lobby inside its walls, the exit at column 13.
void prepare_center(GameDir& dir, const char* waves) {
  ASSERT_TRUE(dir.ok()) << dir.error();
  world::Layout c(16, 30, kWall);
  c.fill_room(2, 2, 15, 29, '0');
  for (int r = 2; r <= 15; ++r)
    for (int k = 2; k <= 29; ++k) c.put(r, k, ' ');
  // The only gap in the bottom wall; every other cell of row 16 stays kWall.
  c.put(16, 13, ' ');
  ASSERT_TRUE(world::write_center(dir, c));
  // The agent starts inside the center, yet its zone position is already set: 211 is 3 * 54 + 49
  // counted from zero, which is row 4, column 50, the cell where the tests expect it after
  // leaving.
  game_fixture::add_agent(dir, kCaller, "Mo",
                          {{"p_flag1a", "1"}, {"p_zone", "1"}, {"p_position", "211"},
                           {"p_rank", "6"}, {"p_exper", "30000"}, {"p_flag2c", waves}});
}

TEST(Movement, TheCenterExitTakesTheStepsThatLandOnIt) {
  struct exit_case {
    int col;
    char key;
    bool leaves;
  };
  // What counts is the cell a step lands on. From row 15, 2 at column 13, 1 at column 14 and 3 at
  // column 12 all reach (16, 13). The last two land on (16, 12) and (16, 15), which are wall.
  const exit_case exits[] = {{13, '2', true}, {14, '1', true}, {12, '3', true},
                             {12, '2', false}, {14, '3', false}};
  for (const exit_case& e : exits) {
    SCOPED_TRACE(testing::Message() << "key " << e.key << " from column " << e.col);
    GameDir dir;
    prepare_center(dir, "25");
    PtyProgram game(game_fixture::local_play(dir, kCaller));
    ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
    // The agent enters the center above the exit (15, 13); walk to the column.
    if (e.col < 13) press(game, "4");
    if (e.col > 13) press(game, "6");
    ASSERT_TRUE(agent_at(game, 15, e.col)) << game.screen().dump();
    press(game, std::string(1, e.key));
    if (e.leaves) {
      // Back on zone 1, outside the center.
      EXPECT_TRUE(agent_at(game, 4, 50)) << game.screen().dump();
    } else {
      EXPECT_TRUE(agent_at(game, 15, e.col)) << game.screen().dump();
    }
    game.type("Q");
    if (!e.leaves) {
      // Quitting from the center asks for the night; decline and hang up.
      game.wait_reply();
      game.hang_up();
    }
    // No exit code is compared, as one branch quits and the other hangs up. The wait is still
    // needed before the record is read.
    game.wait_exit();
    auto agent = game_fixture::read_agent(dir, kCaller);
    ASSERT_TRUE(agent);
    EXPECT_EQ(agent->num("p_flag1a"), e.leaves ? 2 : 1);
  }
}

TEST(Movement, LeavingTheCenterWithoutWavesWarnsFirst) {
  GameDir dir;
  prepare_center(dir, "0");
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  game.type("2");
  ASSERT_TRUE(game.wait_for("without a loaded zapper")) << game.last_failure();
  ASSERT_TRUE(game.wait_for("Any Key")) << game.last_failure();
  game.type(" ");
  game.wait_reply();
  // The warning only delays the step: after the key the agent is outside, without having to press
  // 2 again.
  EXPECT_TRUE(agent_at(game, 4, 50)) << game.screen().dump();
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10);
}

}  // namespace
