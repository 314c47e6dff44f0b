// Two agents on one square of the zone map: the challenge prompt, the
// bioscan, the greeting when no challenges are left, and no second prompt
// right after a challenge.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/fixture/game_dir.h"
#include "tests/fixture/screen_text.h"
#include "tests/fixture/world.h"
#include "tests/harness/pty_program.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

constexpr int kZone = 5;
// The name in the player record and the one the program is started for; both have to agree for the
// tests to read back the right agent.
const char* const kCaller = "Ann Able";

// Ann stands at (8, 10) with `challs` challenges and `scans` scanner
// charges; Bob, off line, one step east of her.
void meeting_world(const GameDir& dir, int challs, int scans) {
  // ASSERT_TRUE needs a function returning void; a failure ends this helper and marks the test as
  // failed.
  ASSERT_TRUE(world::write_zone(dir, kZone, world::open_zone()));
  // The first pair is spelled out so that auto can deduce the element type; the braced pairs after
  // it convert to that type.
  const auto today = {std::pair<std::string, std::string>{"p_year", "1995"}, {"p_month", "10"}, {"p_day", "21"}};
  // The bioscan test looks for these figures on the screen: rank 7, experience 12345, life 8 of 10
  // and 777 gleckles.
  game_fixture::add_agent(dir, "Bob Baker", "Bob",
                          {{"p_flag1a", "2"}, {"p_zone", std::to_string(kZone)},
                           {"p_position", std::to_string(world::zone_cell(8, 11))}, {"p_rank", "7"},
                           {"p_exper", "12345"}, {"p_life", "8"}, {"p_maxlife", "10"}, {"p_gleckles", "777"},
                           {"p_invent1", "4"}});
  // Rank 6 keeps beginner hints away and p_battle 0 keeps droid battles away, so that nothing
  // comes between a step and the meeting.
  game_fixture::add_agent(dir, kCaller, "Ann",
                          {{"p_flag1a", "2"}, {"p_zone", std::to_string(kZone)},
                           {"p_position", std::to_string(world::zone_cell(8, 10))}, {"p_rank", "6"},
                           {"p_exper", "30000"}, {"p_battle", "0"}, {"p_flag3a", std::to_string(challs)},
                           {"p_invent5", std::to_string(scans)}});
  ASSERT_TRUE(game_fixture::set_agent(dir, kCaller, today));
  ASSERT_TRUE(game_fixture::set_agent(dir, "Bob Baker", today));
}

bool step(PtyProgram& game, const std::string& keys) { return game_fixture::press(game, keys); }

// Tests compare whole rows, so a wiped row has to read as an empty string.
std::string row(PtyProgram& game, int r) { return game.screen().row_text(r); }

struct Prompt {
  const char* name;
  int scans;
  const char* prompt;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const Prompt& p, std::ostream* os) { *os << p.name; }

class MeetingPrompt : public ::testing::TestWithParam<Prompt> {};

TEST_P(MeetingPrompt, ComesAtEveryStepOnTheSquareAndAnyKeyPassesIt) {
  const Prompt& p = GetParam();
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  meeting_world(dir, 5, p.scans);
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(step(game, "6")) << game.last_failure();
  EXPECT_EQ(row(game, 22), p.prompt) << game.screen().dump();
  EXPECT_EQ(game.screen().cell(22, 15).fg, 9) << "the alias is light blue";
  // The prompt waits with the other agent drawn on the square.
  EXPECT_EQ(game.screen().cell(8, 11).ch, U'☺') << game.screen().dump();
  // Ann's step is stored before the prompt waits: the other nodes see her
  // on the square meanwhile.
  EXPECT_EQ(game_fixture::read_agent(dir, kCaller)->num("p_position"), world::zone_cell(8, 11));

  ASSERT_TRUE(step(game, "x")) << game.last_failure();
  EXPECT_EQ(row(game, 22), "") << game.screen().dump();
  EXPECT_TRUE(game_fixture::agent_at(game, 8, 11)) << game.screen().dump();
  EXPECT_FALSE(row(game, 23).empty()) << "the bottom menu is back";
  // Standing still on the square is a step too.
  ASSERT_TRUE(step(game, "5")) << game.last_failure();
  EXPECT_EQ(row(game, 22), p.prompt) << game.screen().dump();
  ASSERT_TRUE(step(game, "x")) << game.last_failure();
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10);
  EXPECT_EQ(game_fixture::read_agent(dir, kCaller)->num("p_invent5"), p.scans) << "no scan was made";
}

// The two cases differ in the charges: with none, the prompt leaves out the bioscan. Their names
// become part of the test names, so they have to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Scans, MeetingPrompt,
    ::testing::Values(Prompt{"WithoutBioscans", 0, "This is Agent Bob. (C)hallenge or Any Key"},
                      Prompt{"WithBioscans", 2, "This is Agent Bob. (C)hallenge (B)ioscan or Any Key"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Meeting, ABioscanShowsTheOtherAgentsGearKeysAndLifeAndUsesACharge) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  meeting_world(dir, 5, 2);
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(step(game, "6")) << game.last_failure();
  ASSERT_TRUE(step(game, "b")) << game.last_failure();
  EXPECT_EQ(row(game, 22), "Rank: 7    Exper: 12345     Life: 8/10") << game.screen().dump();
  EXPECT_EQ(game.screen().cell(22, 7).fg, 12) << "the values are light red";
  EXPECT_EQ(game_fixture::cells(game.screen(), 17, 1, 13), "Gleckles: 777") << game.screen().dump();
  EXPECT_EQ(row(game, 21), "KEYS: RED LT.GREEN") << game.screen().dump();
  // The scan waits to be read; after its key its lines are gone and the
  // menu is back.
  EXPECT_EQ(row(game, 23), "Any Key...") << game.screen().dump();
  ASSERT_TRUE(step(game, " ")) << game.last_failure();
  for (int r = 17; r <= 22; ++r) EXPECT_EQ(row(game, r), "") << "row " << r << "\n" << game.screen().dump();
  EXPECT_NE(row(game, 23).find("one pack"), std::string::npos) << game.screen().dump();
  // The caller's own record is current again: the status box is Ann's.
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10);
  const auto ann = game_fixture::read_agent(dir, kCaller);
  EXPECT_EQ(ann->num("p_invent5"), 1);
  EXPECT_EQ(ann->num("p_position"), world::zone_cell(8, 11));
  const auto bob = game_fixture::read_agent(dir, "Bob Baker");
  EXPECT_EQ(bob->num("p_gleckles"), 777) << "a scan changes nothing of the other agent";
}

// Two other agents on the square: each scan is read before the next
// agent's prompt takes the row, and nothing of it stays after its key.
TEST(Meeting, TwoAgentsOnTheSquareAreScannedOneAfterTheOther) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  meeting_world(dir, 5, 2);
  game_fixture::add_agent(dir, "Cy Cole", "Cy",
                          {{"p_flag1a", "2"}, {"p_zone", std::to_string(kZone)},
                           {"p_position", std::to_string(world::zone_cell(8, 11))}, {"p_rank", "3"},
                           {"p_exper", "4321"}, {"p_life", "5"}, {"p_maxlife", "6"},
                           {"p_year", "1995"}, {"p_month", "10"}, {"p_day", "21"}});
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(step(game, "6")) << game.last_failure();
  const struct {
    const char* alias;
    const char* result;
  } agents[] = {{"Bob", "Rank: 7    Exper: 12345     Life: 8/10"}, {"Cy", "Rank: 3    Exper: 4321     Life: 5/6"}};
  std::string scanned;
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const std::string prompt = row(game, 22);
    ASSERT_EQ(prompt.find("This is Agent "), 0u) << game.screen().dump();
    // The table's order decides who comes first; each comes once.
    const auto& agent = prompt.find("Agent Bob.") != std::string::npos ? agents[0] : agents[1];
    EXPECT_EQ(scanned.find(agent.alias), std::string::npos) << "scanned twice";
    scanned += agent.alias;
    ASSERT_TRUE(step(game, "b")) << game.last_failure();
    EXPECT_EQ(row(game, 22), agent.result) << game.screen().dump();
    EXPECT_EQ(row(game, 23), "Any Key...") << game.screen().dump();
    ASSERT_TRUE(step(game, " ")) << game.last_failure();
    for (int r = 17; r <= 21; ++r) EXPECT_EQ(row(game, r), "") << "row " << r << "\n" << game.screen().dump();
  }
  EXPECT_EQ(row(game, 22), "") << game.screen().dump();
  EXPECT_NE(row(game, 23).find("one pack"), std::string::npos) << game.screen().dump();
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10);
  // The scans of one step count as one.
  EXPECT_EQ(game_fixture::read_agent(dir, kCaller)->num("p_invent5"), 1);
}

// Without a charge, B counts as any other key: the prompt goes and no figures appear.
TEST(Meeting, BWithoutBioscansScansNothing) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  meeting_world(dir, 5, 0);
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(step(game, "6")) << game.last_failure();
  ASSERT_TRUE(step(game, "B")) << game.last_failure();
  EXPECT_EQ(row(game, 22), "") << game.screen().dump();
  // Searches the whole screen, so scan output on an unexpected row fails the test as well.
  EXPECT_FALSE(game.screen().contains("Exper:")) << game.screen().dump();
  EXPECT_FALSE(game.screen().contains("KEYS:")) << game.screen().dump();
}

// Ann still has two scanner charges here, which shows that the missing challenges alone turn the
// prompt into a greeting.
TEST(Meeting, WithNoChallengesLeftTheOtherAgentOnlyGreets) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  meeting_world(dir, 0, 2);
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(step(game, "6")) << game.last_failure();
  EXPECT_EQ(row(game, 22), "Agent Bob greets you as you pass by.") << game.screen().dump();
  EXPECT_EQ(game.screen().cell(22, 7).fg, 12) << "the alias is light red";
  // No key was read for it: the next key is a step.
  ASSERT_TRUE(step(game, "6")) << game.last_failure();
  // Had the greeting waited for a key, it would have swallowed the second 6 and left Ann at column
  // 11.
  EXPECT_TRUE(game_fixture::agent_at(game, 8, 12)) << game.screen().dump();
  // Bob's figure is drawn again once Ann has left his square.
  EXPECT_EQ(game.screen().cell(8, 11).ch, U'☺') << game.screen().dump();
}

// After a challenge the caller is on the zone map again: straight away
// when no battle started, else after leaving it.
bool back_on_map(PtyProgram& game) {
  if (game.screen().contains("Gleckle Quota:")) return true;
  game.type("Y");
  for (int i = 0; i < 6; ++i) {
    if (!game.wait_reply()) return false;
    if (game.screen().contains("Gleckle Quota:")) return true;
    game.type(" ");
  }
  return game.wait_for("Gleckle Quota:");
}

// The prompt is held back for a single step: of two identical keys after the challenge, the first
// brings nothing and the second brings it again.
TEST(Meeting, TheStepRightAfterAChallengeShowsNoPromptAndTheNextOneDoes) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  meeting_world(dir, 5, 0);
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(step(game, "6")) << game.last_failure();
  ASSERT_EQ(row(game, 22), "This is Agent Bob. (C)hallenge or Any Key") << game.screen().dump();
  ASSERT_TRUE(step(game, "C")) << game.last_failure();
  ASSERT_TRUE(back_on_map(game)) << game.last_failure();
  // Ann must still share Bob's square, or the missing prompt below would prove nothing.
  ASSERT_TRUE(game_fixture::agent_at(game, 8, 11)) << game.screen().dump();

  ASSERT_TRUE(step(game, "5")) << game.last_failure();
  EXPECT_FALSE(game.screen().contains("This is Agent")) << game.screen().dump();
  ASSERT_TRUE(step(game, "5")) << game.last_failure();
  EXPECT_EQ(row(game, 22), "This is Agent Bob. (C)hallenge or Any Key") << game.screen().dump();
}

}  // namespace
