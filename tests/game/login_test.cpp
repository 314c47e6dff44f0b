// A new caller: the ANSI question, the alias rules, the new record and the
// arrival on zone 1; in local play and as a door on standard I/O.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/fixture/game_dir.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

// The prompt gives four warnings and then ends the call. A caller who never gives a usable alias
// must leave no agent behind.
TEST(NewCaller, FiveShortAliasesEndTheDoorWithoutARecord) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  PtyProgram game(game_fixture::local_play(dir, "Anna Berg"));
  ASSERT_TRUE(game_fixture::to_alias_prompt(game)) << game.last_failure();
  // Each short answer has its own warning; the fifth ends the door.
  const char* answers[] = {"A\r", "\r", "B \r", "x  \r"};
  // Paired by index with the answers. "B " and "x  " are longer than one character but still count
  // as short, so trailing blanks do not help an alias reach two letters.
  const char* warnings[] = {"at least two", "Still too short", "cannot file", "Last chance"};
  for (int i = 0; i < 4; ++i) {
    game.type(answers[i]);
    // Waiting for the warning that belongs to this answer keeps the typing in step with the prompt
    // and pins the order of the warnings.
    ASSERT_TRUE(game.wait_for(warnings[i])) << "attempt " << i + 1 << "\n" << game.last_failure();
  }
  // At this prompt Q is no quit key but a one-letter alias, which makes it the fifth short answer.
  game.type("Q\r");
  EXPECT_EQ(game.wait_exit(), 10);
  EXPECT_TRUE(game_fixture::read_agents(dir).empty());
}

TEST(NewCaller, FourTakenAliasesThenAShortFifthStillEndTheDoor) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::add_agent(dir, "Other Caller", "Zapper");
  PtyProgram game(game_fixture::local_play(dir, "Anna Berg"));
  ASSERT_TRUE(game_fixture::to_alias_prompt(game)) << game.last_failure();
  // Every pass counts, taken or short: the fifth short one is the last.
  for (const char* taken : {"Zapper\r", "Zap\r", "Za\r", "Zapp\r"}) {
    game.type(taken);
    ASSERT_TRUE(game.wait_for("taken")) << taken << "\n" << game.last_failure();
    game.wait_reply();
  }
  game.type("x\r");
  EXPECT_EQ(game.wait_exit(), 10) << game.screen().dump();
  ASSERT_EQ(game_fixture::read_agents(dir).size(), 1u);
}

TEST(NewCaller, AliasKeepsNoColourCodes) {
  // A backquote or an at sign would act as a colour code wherever other
  // callers see the alias; the prompt does not take them.
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  PtyProgram game(game_fixture::local_play(dir, "Anna Berg"));
  ASSERT_TRUE(game_fixture::to_alias_prompt(game)) << game.last_failure();
  game.type("`b f`Z@\x01" "e\x7f" "d`@{~");
  ASSERT_TRUE(game.wait_reply());
  EXPECT_NE(game.screen().row_text(13).find("b fZd"), std::string::npos) << game.screen().dump();
  game.type("\r");
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10);
  auto agent = game_fixture::read_agent(dir, "Anna Berg");
  ASSERT_TRUE(agent.has_value());
  EXPECT_EQ(agent->text("p_alias"), "b fZd");
}

TEST(NewCaller, BlanksAroundTheAliasAreNotFiled) {
  // A leading blank would make the alias look like another agent's on every
  // screen: it is taken off as the trailing ones are, and what is left must
  // still be two characters.
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  PtyProgram game(game_fixture::local_play(dir, "Anna Berg"));
  ASSERT_TRUE(game_fixture::to_alias_prompt(game)) << game.last_failure();
  game.type(" A \r");
  ASSERT_TRUE(game.wait_for("at least two")) << game.last_failure();
  game.type("  Zed \r");
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10);
  auto agent = game_fixture::read_agent(dir, "Anna Berg");
  ASSERT_TRUE(agent.has_value());
  EXPECT_EQ(agent->text("p_alias"), "Zed");
}

TEST(NewCaller, TakenAliasIsRefusedAndTheAgentArrivesOutsideTheCenter) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::add_agent(dir, "Other Caller", "Zapper");
  PtyProgram game(game_fixture::local_play(dir, "Anna Berg"));
  ASSERT_TRUE(game_fixture::to_alias_prompt(game)) << game.last_failure();
  // "Zap" begins an existing alias: taken.
  game.type("Zap\r");
  ASSERT_TRUE(game.wait_for("taken")) << game.last_failure();
  // A refusal leads back to the same prompt, and a free alias given there carries the login on as
  // usual.
  game.type("Bolt\r");
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  // Zone 1, row 4, column 50: the cell outside the center.
  EXPECT_EQ(game.screen().cell(4, 50).ch, U'☻') << game.screen().dump();
  EXPECT_EQ(game.screen().cell(4, 50).fg, 11);
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10);

  auto agent = game_fixture::read_agent(dir, "Anna Berg");
  ASSERT_TRUE(agent.has_value());
  EXPECT_EQ(agent->text("p_alias"), "Bolt");
  struct expected {
    const char* field;
    long value;
  };
  // The record a new agent starts with, read after the game has ended, which is why p_node is 0.
  // The date is the fixture's first day, 21 October 1995, and position 211 is the stored form of
  // row 4, column 50 checked above.
  const expected values[] = {
      {"p_rank", 1},      {"p_zone", 1},       {"p_position", 211}, {"p_flag1a", 2},
      {"p_node", 0},      {"p_flag2c", 25},    {"p_lifecaps", 2},   {"p_life", 10},
      {"p_zapper", 50},   {"p_flag3", 1},      {"p_year", 1995},    {"p_month", 10},
      {"p_day", 21},      {"p_quota", 30},     {"p_flag1", 1},      {"p_invent3", 2},
      {"p_invent8", 3},   {"p_currmiss", 1},   {"p_flag5", 0},      {"p_flag4", 1},
  };
  // The field name is added to the message, and EXPECT lets the loop go on, so one run lists all
  // the fields that differ.
  for (const expected& e : values) EXPECT_EQ(agent->num(e.field), e.value) << e.field;
}

TEST(NewCaller, DecliningTheAnsiQuestionLeavesTheTableUnchanged) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  PtyProgram game(game_fixture::local_play(dir, "Anna Berg"));
  ASSERT_TRUE(game.wait_for("Any Key")) << game.last_failure();
  game.type(" ");
  ASSERT_TRUE(game.wait_for("smiley")) << game.last_failure();
  // Declining ends the program with the same exit code 10 as an ordinary quit, so the empty table
  // is what shows that no agent was made.
  game.type("n");
  EXPECT_EQ(game.wait_exit(), 10);
  EXPECT_TRUE(game_fixture::read_agents(dir).empty());
}

TEST(NewCaller, DoorOnStandardIoTakesTheNameAndNodeOfTheDropFile) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  // The name and the node reach the game through this file; the checks below look for both in the
  // record.
  std::string drop = dir.door_sys("Cy Door", 2);
  PtyProgram game(game_fixture::door_play(dir, drop, 2));
  ASSERT_TRUE(game_fixture::new_agent(game, "Doorman")) << game.last_failure();
  EXPECT_EQ(game.screen().cell(4, 50).ch, U'☻') << game.screen().dump();
  // Read while the game is still running: the record carries the node during play and goes back to
  // 0 once the agent has left.
  auto playing = game_fixture::read_agent(dir, "Cy Door");
  ASSERT_TRUE(playing.has_value());
  EXPECT_EQ(playing->num("p_node"), 2);
  game.type("q");
  EXPECT_EQ(game.wait_exit(), 10);
  EXPECT_EQ(game_fixture::read_agent(dir, "Cy Door")->num("p_node"), 0);
  // The door log names the game on the call's start line as on its end line.
  std::ifstream log(dir.file("DOOR.LOG"));
  std::string line, start;
  // The loop keeps the last start line it meets, which belongs to this call even if earlier ones
  // stand in the log.
  while (std::getline(log, line))
    if (line.find("Start:") != std::string::npos) start = line;
  EXPECT_NE(start.find("Xybor"), std::string::npos) << start;
  EXPECT_NE(start.find("Cy Door"), std::string::npos) << start;
}

}  // namespace

namespace {

TEST(NewCaller, DoorOnADoor32SocketPlaysOverTheSocket) {
  game_fixture::GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::SocketCaller caller;
  ASSERT_GE(caller.door_fd(), 0);
  std::string drop = dir.door32_sys("Di Socket", 4, caller.door_fd());
  auto options = game_fixture::door_play(dir, drop, 4);
  options.keep_fds = {caller.door_fd()};
  harness::PtyProgram game(options);
  caller.follow(game);
  ASSERT_TRUE(caller.wait_for("Any Key")) << caller.failure();
  caller.type(" ");
  ASSERT_TRUE(caller.wait_for("smiley")) << caller.failure();
  caller.type("Y");
  ASSERT_TRUE(caller.wait_for("alias")) << caller.failure();
  caller.type("Sockets\r");
  for (int i = 0; i < 10 && !caller.screen().contains("Gleckles:"); ++i) {
    caller.wait_reply();
    if (game_fixture::login_pause(caller.screen())) caller.type(" ");
    else if (caller.screen().contains("ale or")) caller.type("F");
  }
  ASSERT_TRUE(caller.wait_for("Gleckles:")) << caller.failure();
  EXPECT_EQ(caller.screen().cell(4, 50).ch, U'☻') << caller.failure();
  caller.type("Q");
  EXPECT_EQ(game.wait_exit(), 10);
  auto agent = game_fixture::read_agent(dir, "Di Socket");
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->text("p_alias"), "Sockets");
  EXPECT_EQ(agent->num("p_flag3"), 2);
}

}  // namespace
