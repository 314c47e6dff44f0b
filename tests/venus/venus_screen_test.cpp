// The Venus encounter in the real program: the chief tester's "=" and the
// fifth zone step with nine battles left. The random generator is scripted
// to one value, so randnum(7) picks the reward: value r - 1 gives reward r.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/fixture/game_dir.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;
using fields = std::vector<std::pair<std::string, std::string>>;

// Creates the agent with rank 6 and 28000 experience, then sets the given fields one by one. They
// are written last, so a case's own value replaces the default: p_exper 28003 wins over 28000.
void add_lover(const GameDir& dir, const fields& values) {
  game_fixture::add_agent(dir, "Val Venus", "Val", {{"p_rank", "6"}, {"p_exper", "28000"}});
  for (const auto& [field, value] : values) game_fixture::set_agent(dir, "Val Venus", {{field, value}});
}

// A test that needs another day sets the date on the returned value before starting the program.
game_fixture::Play dice(int value) {
  game_fixture::Play play;
  play.random = std::to_string(value);
  return play;
}

// From the greeting over VENUS0.ANS to the question; false when a screen
// did not come.
bool to_the_offer(PtyProgram& game) {
  // Each wait must succeed before its key is typed, so no key reaches an earlier screen. With too
  // few points the question never comes, so this helper suits only an agent who can pay.
  if (!game.wait_for("I am Venus") || !game.wait_for("Ready to continue")) return false;
  game.type("\r");
  if (!game.wait_for("I will grant you a gift")) return false;
  game.type(" ");
  return game.wait_for("for her gift?");
}

// From her last words back to the zone map.
bool to_the_map(PtyProgram& game) {
  // Two screens each wait for a key, and the map is drawn only after the second.
  if (!game.wait_for("Any Key")) return false;
  game.type(" ");
  if (!game.wait_for("The light is gone")) return false;
  game.type(" ");
  return game.wait_for("Map/Danger:");
}

// One reward: r counts from 1, start holds the fields set before login, and after the fields
// expected on the record once the game has ended. Sums are capped or cut to whole numbers: 9800 +
// 400 waves stops at 9999, and a quarter of 28003 is 7000, giving 35003.
struct reward_case {
  const char* name;
  int r;
  fields start;
  const char* shown;
  fields after;
};

// A tester's login refreshes the day: 20 battles and 5 challenges.
const reward_case rewards[] = {
    {"Gleckles", 1, {{"p_gleckles", "100"}}, "2000 gleckles", {{"p_gleckles", "2100"}}},
    {"AQuarterMoreExperience", 2, {{"p_exper", "28003"}}, "a quarter", {{"p_exper", "35003"}}},
    {"WavesUpTo9999", 3, {{"p_flag2c", "9800"}}, "400 waves", {{"p_flag2c", "9999"}}},
    {"MaximumLifeAndHealed", 4, {{"p_maxlife", "10"}, {"p_life", "3"}}, "4 more life",
     {{"p_maxlife", "14"}, {"p_life", "14"}}},
    {"Challenges", 5, {}, "3 more agent challenges", {{"p_flag3a", "8"}}},
    {"Battles", 6, {}, "5 more droid battles", {{"p_battle", "25"}}},
    {"CapsulesUpTo999", 7, {{"p_lifecaps", "700"}}, "400 life capsules", {{"p_lifecaps", "999"}}},
};

// googletest finds this by argument lookup and prints the case's name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const reward_case& c, std::ostream* os) { *os << c.name; }

class VenusReward : public testing::TestWithParam<reward_case> {};

TEST_P(VenusReward, CostsTwentyPointsAndPays) {
  const reward_case& c = GetParam();
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  dir.config({"Tester Val Venus"});
  fields start = c.start;
  // The parameter is const, so the points are added to a copy. 25 points less the price of 20
  // leaves the 5 checked at the end.
  start.emplace_back("p_invent2", "25");
  add_lover(dir, start);
  PtyProgram game(game_fixture::local_play(dir, "Val Venus", dice(c.r - 1)));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  game.type("=");
  ASSERT_TRUE(to_the_offer(game)) << game.last_failure();
  // The screen sent is VENUS0.ANS, her words beside the picture.
  EXPECT_NE(game.screen().row_text(14).find("V  E  N  U  S"), std::string::npos) << game.screen().dump();
  EXPECT_NE(game.screen().row_text(2).find("A soft light gathers in the air"), std::string::npos);
  // The row search above accepts any column; this pins the first letter of her words to column 48,
  // beside the picture.
  EXPECT_EQ(game.screen().cell(2, 48).ch, U'A') << game.screen().dump();
  game.type("Y");
  ASSERT_TRUE(game.wait_for(c.shown)) << game.last_failure();
  // The wait finds the text anywhere on the screen, so the row is checked apart.
  EXPECT_NE(game.screen().row_text(21).find(c.shown), std::string::npos) << game.screen().dump();
  game.type(" ");
  ASSERT_TRUE(game.wait_for("Love well")) << game.last_failure();
  ASSERT_TRUE(to_the_map(game)) << game.last_failure();
  game.type("Q");
  // The record is read only after the program has ended.
  EXPECT_EQ(game.wait_exit(), 10);
  auto agent = game_fixture::read_agent(dir, "Val Venus");
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->num("p_invent2"), 5);
  EXPECT_EQ(agent->num("p_flag4"), 0);
  for (const auto& [field, value] : c.after) EXPECT_EQ(agent->text(field), value) << field;
}

// googletest needs these names to be unique and made of letters and digits, which a new case must
// keep to.
INSTANTIATE_TEST_SUITE_P(Cases, VenusReward, testing::ValuesIn(rewards),
                         [](const auto& info) { return std::string(info.param.name); });

// The dice would pick reward 1, 2000 gleckles, so an unchanged 100 shows that refusing pays
// nothing as well as costing nothing.
TEST(Venus, DeclinedKeepsThePoints) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  dir.config({"Tester Val Venus"});
  add_lover(dir, {{"p_invent2", "25"}, {"p_gleckles", "100"}});
  PtyProgram game(game_fixture::local_play(dir, "Val Venus", dice(0)));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  game.type("=");
  ASSERT_TRUE(to_the_offer(game)) << game.last_failure();
  game.type("N");
  ASSERT_TRUE(game.wait_for("Love well")) << game.last_failure();
  ASSERT_TRUE(to_the_map(game)) << game.last_failure();
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10);
  auto agent = game_fixture::read_agent(dir, "Val Venus");
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->num("p_invent2"), 25);
  EXPECT_EQ(agent->num("p_gleckles"), 100);
  EXPECT_EQ(agent->num("p_flag4"), 0);
}

// No tester is configured here, so the login does not refresh the day and the nine battles and the
// p_flag4 of 1 last until the steps. 19 points are one short of the price.
TEST(Venus, TheFifthStepWithNineBattlesLeftBringsHerOnceADayAndNineteenPointsAreTooFew) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  add_lover(dir, {{"p_invent2", "19"}, {"p_battle", "9"}, {"p_flag4", "1"}});
  PtyProgram game(game_fixture::local_play(dir, "Val Venus", dice(0)));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  for (int step = 1; step < 5; ++step) {
    game.type("5");
    // Waiting for the reply to each step keeps the screen check tied to that step.
    ASSERT_TRUE(game.wait_reply()) << game.last_failure();
    ASSERT_EQ(game.screen().text().find("I am Venus"), std::string::npos) << "step " << step;
  }
  game.type("5");
  ASSERT_TRUE(game.wait_for("I am Venus")) << game.last_failure();
  ASSERT_TRUE(game.wait_for("Ready to continue")) << game.last_failure();
  game.type("\r");
  // The offer helper cannot serve here, since it waits for the question that must not appear.
  ASSERT_TRUE(game.wait_for("Come back when")) << game.last_failure();
  EXPECT_EQ(game.screen().text().find("for her gift?"), std::string::npos) << game.screen().dump();
  ASSERT_TRUE(to_the_map(game)) << game.last_failure();
  // Once a day: the count goes on and she does not come again.
  for (int step = 0; step < 5; ++step) {
    game.type("5");
    ASSERT_TRUE(game.wait_reply()) << game.last_failure();
  }
  EXPECT_EQ(game.screen().text().find("I am Venus"), std::string::npos) << game.screen().dump();
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10);
  auto agent = game_fixture::read_agent(dir, "Val Venus");
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->num("p_invent2"), 19);
  // The steps used up no battle, so nine are still left when the later steps are made.
  EXPECT_EQ(agent->num("p_battle"), 9);
  EXPECT_EQ(agent->num("p_flag4"), 0);

  // The next day's first call makes her due again.
  game_fixture::Play tomorrow = dice(0);
  tomorrow.date = "19951022";
  // The second program runs on the same directory, after the first has ended, and so finds the
  // p_flag4 of 0 it left.
  PtyProgram next(game_fixture::local_play(dir, "Val Venus", tomorrow));
  ASSERT_TRUE(game_fixture::known_agent(next)) << next.last_failure();
  next.type("Q");
  EXPECT_EQ(next.wait_exit(), 10);
  // No step is made on this call, so the login alone turned the 0 into 1.
  EXPECT_EQ(game_fixture::read_agent(dir, "Val Venus")->num("p_flag4"), 1);
}

}  // namespace
