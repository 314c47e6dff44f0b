// The sysop's agent editor (`xybor sysop`) through the local console: the
// list, the values with their ranges, the move, the deletion, the reset,
// and what it refuses while a node plays.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/fixture/game_dir.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

constexpr const char* kMenu = "SYSOP AGENT EDITOR";

std::unique_ptr<PtyProgram> open_editor(const GameDir& dir) {
  auto editor = std::make_unique<PtyProgram>(game_fixture::program(dir, {"sysop"}));
  EXPECT_TRUE(editor->wait_for(kMenu)) << editor->last_failure();
  return editor;
}

// The editor drops keys typed ahead of its prompt: a command is typed once
// the screen has settled.
void command(PtyProgram& editor, const std::string& key) {
  editor.wait_reply();
  editor.type(key);
}

// P and the alias: the agent becomes the editor's current one.
void pick(PtyProgram& editor, const std::string& alias, const std::string& name) {
  command(editor, "P");
  ASSERT_TRUE(editor.wait_for("Which agent")) << editor.last_failure();
  editor.type(alias + "\r");
  ASSERT_TRUE(editor.wait_for(alias + " Name: " + name)) << editor.last_failure();
  editor.wait_reply();
}

void quit(PtyProgram& editor) {
  command(editor, "Q");
  EXPECT_EQ(editor.wait_exit(), 10);
}

// Passes an "Any Key..." pause when one shows.
void pass_pause(PtyProgram& editor) {
  editor.wait_reply();
  if (editor.screen().contains("Any Key")) {
    editor.type(" ");
    editor.wait_reply();
  }
}

TEST(Editor, OpensOnTheFirstAgentByNameAndQuitsWithErrorlevel10) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::add_agent(dir, "Zora Quist", "Quisty");
  game_fixture::add_agent(dir, "Anna Berg", "Zapper");
  auto editor = open_editor(dir);
  EXPECT_TRUE(editor->wait_for("Player Alias:  Zapper Name: Anna Berg")) << editor->last_failure();
  quit(*editor);
  // The editor plays no agent: nothing of the sysop's is stored at the end.
  EXPECT_EQ(game_fixture::read_agents(dir).size(), 2u);
}

TEST(Editor, ListShowsEveryLiveAgentInNameOrderAPageAtATime) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  // Eighteen agents: sixteen on the first page, two on the second.
  for (int i = 0; i < 18; ++i) {
    std::string n = std::to_string(10 + i);
    game_fixture::add_agent(dir, "Agent " + n, "Al" + n, {{"p_gleckles", n + "00"}});
  }
  game_fixture::add_agent(dir, "Gone Agent", "Gone");
  game_fixture::mark_deleted(dir, "players", 19);
  auto editor = open_editor(dir);
  command(*editor, "L");
  ASSERT_TRUE(editor->wait_for("EVERY AGENT BY NAME")) << editor->last_failure();
  ASSERT_TRUE(editor->wait_for("Continue?")) << editor->last_failure();
  EXPECT_TRUE(editor->screen().contains("Al10")) << editor->screen().dump();
  EXPECT_TRUE(editor->screen().contains("Agent 25")) << editor->screen().dump();
  EXPECT_TRUE(editor->screen().contains("2500")) << editor->screen().dump();
  EXPECT_FALSE(editor->screen().contains("Agent 26")) << editor->screen().dump();
  editor->type("Y");
  ASSERT_TRUE(editor->wait_for("Agent 27")) << editor->last_failure();
  EXPECT_TRUE(editor->screen().contains("Agent 26")) << editor->screen().dump();
  EXPECT_FALSE(editor->screen().contains("Gone")) << editor->screen().dump();
  editor->type(" ");
  ASSERT_TRUE(editor->wait_for(kMenu)) << editor->last_failure();
  // The list leaves the current agent as it was.
  EXPECT_TRUE(editor->wait_for("Al10 Name: Agent 10")) << editor->last_failure();
  quit(*editor);
}

TEST(Editor, ValuesInRangeAreWrittenOthersRefusedWithNothingWritten) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::add_agent(dir, "Anna Berg", "Zapper", {{"p_gleckles", "300"}});
  game_fixture::add_agent(dir, "Cedric Holt", "Cedric");
  struct edit_case {
    char key;
    const char* stored;
    const char* typed;
    const char* written;  // nullptr: refused, the stored value stays
    const char* refusal;  // what the refusal says
  };
  const edit_case cases[] = {
      {'D', "p_gleckles", "1500", "1500", nullptr},
      {'D', "p_gleckles", "-1", nullptr, "Gleckles is a whole number from 0 to 2000000000"},
      {'D', "p_gleckles", "12a", nullptr, "Gleckles is a whole number from 0 to 2000000000"},
      {'D', "p_gleckles", "99999999999", nullptr, "Gleckles is a whole number from 0 to 2000000000"},
      {'C', "p_exper", "2000000000", "2000000000", nullptr},
      {'B', "p_rank", "0", nullptr, "Rank is a whole number from 1 to 999"},
      {'B', "p_rank", "7", "7", nullptr},
      {'G', "p_maxlife", "40", "40", nullptr},
      {'F', "p_life", "41", nullptr, "Life is a whole number from 1 to 40"},
      {'F', "p_life", "40", "40", nullptr},
      {'G', "p_maxlife", "39", nullptr, "Maximum life is a whole number from 40 to 1001"},
      {'H', "p_lifecaps", "1000", nullptr, "Life capsules is a whole number from 0 to 999"},
      {'I', "p_flag2c", "9999", "9999", nullptr},
      {'K', "p_battle", "21", nullptr, "Battles left is a whole number from 0 to 20"},
      {'O', "p_currmiss", "16", nullptr, "Next mission is a whole number from 1 to 15"},
      {'P', "p_flag3", "2", "2", nullptr},
      {'P', "p_flag3", "3", nullptr, "Sex (1 M, 2 F) is a whole number from 1 to 2"},
      {'A', "p_alias", "Blaster", "Blaster", nullptr},
      // Another agent's alias begins with it, as for a new agent's alias.
      {'A', "p_alias", "Ced", nullptr, "That alias is taken"},
      {'A', "p_alias", "X", nullptr, "Alias: 2 to 12 characters"},
      // The field takes twelve characters; the rest are not typed in.
      {'A', "p_alias", "ThirteenChars", "ThirteenChar", nullptr},
  };
  auto editor = open_editor(dir);
  pick(*editor, "Zapper", "Anna Berg");
  command(*editor, "E");
  ASSERT_TRUE(editor->wait_for("EDIT AGENT VALUES")) << editor->last_failure();
  for (const edit_case& c : cases) {
    SCOPED_TRACE(std::string(1, c.key) + " " + c.typed);
    std::string before = game_fixture::read_agent(dir, "Anna Berg")->text(c.stored);
    editor->type(std::string(1, c.key));
    ASSERT_TRUE(editor->wait_for("New ")) << editor->last_failure();
    editor->type(std::string(c.typed) + "\r");
    if (c.refusal != nullptr) {
      ASSERT_TRUE(editor->wait_for(c.refusal)) << editor->last_failure();
      EXPECT_TRUE(editor->screen().contains("Any Key")) << editor->screen().dump();
    }
    pass_pause(*editor);
    ASSERT_TRUE(editor->wait_for("Letter of the value")) << editor->last_failure();
    auto agent = game_fixture::read_agent(dir, "Anna Berg");
    ASSERT_TRUE(agent);
    EXPECT_EQ(agent->text(c.stored), c.written ? std::string(c.written) : before);
  }
  editor->type("\r");
  ASSERT_TRUE(editor->wait_for(kMenu)) << editor->last_failure();
  quit(*editor);
  // The other agent was not touched.
  EXPECT_EQ(game_fixture::read_agent(dir, "Cedric Holt")->text("p_alias"), "Cedric");
}

// The record is read afresh for every change: what a node (or a sysop's
// xBase tool) wrote after the agent was picked is not written over.
TEST(Editor, AChangeKeepsWhatOthersWroteSinceThePick) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::add_agent(dir, "Anna Berg", "Zapper", {{"p_gleckles", "300"}, {"p_zone", "5"}});
  auto editor = open_editor(dir);
  pick(*editor, "Zapper", "Anna Berg");
  ASSERT_TRUE(game_fixture::set_agent(dir, "Anna Berg", {{"p_gleckles", "4444"}}));
  command(*editor, "E");
  ASSERT_TRUE(editor->wait_for("EDIT AGENT VALUES")) << editor->last_failure();
  editor->type("B");
  ASSERT_TRUE(editor->wait_for("New Rank")) << editor->last_failure();
  editor->type("3\r");
  // The rank is written before the editor waits for the next key.
  ASSERT_TRUE(editor->wait_for("Letter of the value") && editor->wait_reply()) << editor->last_failure();
  ASSERT_TRUE(game_fixture::set_agent(dir, "Anna Berg", {{"p_exper", "9000"}}));
  command(*editor, "\r");
  command(*editor, "M");
  ASSERT_TRUE(editor->wait_for("is now moved.")) << editor->last_failure();
  editor->type(" ");
  quit(*editor);
  auto agent = game_fixture::read_agent(dir, "Anna Berg");
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->num("p_rank"), 3);
  EXPECT_EQ(agent->num("p_gleckles"), 4444);
  EXPECT_EQ(agent->num("p_exper"), 9000);
  EXPECT_EQ(agent->num("p_zone"), 1);
}

// Without a chosen agent (an alias nobody has, and the sysop has no agent)
// every change is refused and nothing is written.
TEST(Editor, ChangesNeedAChosenAgent) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::add_agent(dir, "Anna Berg", "Zapper");
  auto editor = open_editor(dir);
  command(*editor, "P");
  ASSERT_TRUE(editor->wait_for("Which agent")) << editor->last_failure();
  editor->type("Nobody\r");
  ASSERT_TRUE(editor->wait_for("No agent goes by that alias")) << editor->last_failure();
  editor->type(" ");
  for (const char* key : {"E", "M", "D"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(editor->wait_for(kMenu)) << editor->last_failure();
    command(*editor, key);
    ASSERT_TRUE(editor->wait_for("No agent is chosen")) << editor->last_failure();
    editor->type(" ");
    editor->wait_reply();
  }
  quit(*editor);
  auto agent = game_fixture::read_agent(dir, "Anna Berg");
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->text("p_alias"), "Zapper");
  EXPECT_FALSE(game_fixture::read_agents(dir)[0].deleted);
}

// N reaches an agent by its record number (the list shows them), for an
// alias that cannot be typed; a number that is no live agent's changes
// nothing, not even the current agent.
TEST(Editor, PicksAnAgentByRecordNumber) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::add_agent(dir, "Anna Berg", "Zapper");
  game_fixture::add_agent(dir, "Cedric Holt", "Cedric");
  game_fixture::add_agent(dir, "Gone Agent", "Gone");
  game_fixture::mark_deleted(dir, "players", 3);
  struct record_case {
    const char* typed;
    const char* shows;
  };
  const record_case cases[] = {
      {"abc", "Record number is a whole number from 1 to 3."},
      {"0", "Record number is a whole number from 1 to 3."},
      {"4", "Record number is a whole number from 1 to 3."},
      {"99999999999", "Record number is a whole number from 1 to 3."},
      {"3", "Record 3 holds a deleted agent"},
  };
  auto editor = open_editor(dir);
  for (const record_case& c : cases) {
    SCOPED_TRACE(c.typed);
    command(*editor, "N");
    ASSERT_TRUE(editor->wait_for("Which record number (1 to 3)?")) << editor->last_failure();
    editor->type(std::string(c.typed) + "\r");
    ASSERT_TRUE(editor->wait_for(c.shows)) << editor->last_failure();
    editor->type(" ");
    editor->wait_reply();
    EXPECT_TRUE(editor->screen().contains("Zapper Name: Anna Berg")) << editor->screen().dump();
  }
  command(*editor, "N");
  ASSERT_TRUE(editor->wait_for("Which record number")) << editor->last_failure();
  editor->type("2\r");
  ASSERT_TRUE(editor->wait_for("Cedric Name: Cedric Holt")) << editor->last_failure();
  quit(*editor);
  auto records = game_fixture::read_agents(dir);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[2].text("p_alias"), "Gone");
}

TEST(Editor, MoveSendsTheAgentToTheCenter) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::add_agent(dir, "Anna Berg", "Zapper",
                          {{"p_zone", "37"}, {"p_position", "400"}, {"p_flag1a", "2"}, {"p_gleckles", "777"}});
  auto editor = open_editor(dir);
  command(*editor, "M");
  ASSERT_TRUE(editor->wait_for("Player Alias: Zapper Name: Anna Berg is now moved.")) << editor->last_failure();
  editor->type(" ");
  quit(*editor);
  auto agent = game_fixture::read_agent(dir, "Anna Berg");
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->num("p_zone"), 1);
  EXPECT_EQ(agent->num("p_flag1a"), 1);
  EXPECT_EQ(agent->num("p_position"), 211);
  EXPECT_EQ(agent->num("p_gleckles"), 777);
}

TEST(Editor, DeleteAsksAndMarksTheRecord) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::add_agent(dir, "Anna Berg", "Zapper");
  game_fixture::add_agent(dir, "Cedric Holt", "Cedric");
  auto editor = open_editor(dir);
  pick(*editor, "Cedric", "Cedric Holt");
  // N keeps the agent.
  command(*editor, "D");
  ASSERT_TRUE(editor->wait_for("delete this agent for good")) << editor->last_failure();
  EXPECT_TRUE(editor->screen().contains("Cedric Name: Cedric Holt")) << editor->screen().dump();
  editor->type("N");
  editor->wait_reply();
  EXPECT_FALSE(editor->screen().contains("delete this agent")) << editor->screen().dump();
  EXPECT_TRUE(game_fixture::read_agent(dir, "Cedric Holt"));
  // Any other key deletes it.
  command(*editor, "D");
  ASSERT_TRUE(editor->wait_for("delete this agent for good")) << editor->last_failure();
  editor->type("Y");
  // Back to the top in name order, where the deleted record now sorts first.
  ASSERT_TRUE(editor->wait_for(kMenu)) << editor->last_failure();
  editor->wait_reply();
  quit(*editor);
  EXPECT_FALSE(game_fixture::read_agent(dir, "Cedric Holt"));
  auto records = game_fixture::read_agents(dir);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_FALSE(records[0].deleted);
  EXPECT_TRUE(records[1].deleted);
  EXPECT_EQ(records[1].text("p_name"), "\x01");
  EXPECT_EQ(records[1].text("p_alias"), "\x01");
  EXPECT_EQ(records[1].num("p_zone"), 0);
}

TEST(Editor, ResetEmptiesTheGameAndLeavesItPlayable) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::add_agent(dir, "Anna Berg", "Zapper");
  game_fixture::add_agent(dir, "Cedric Holt", "Cedric");
  game_fixture::add_records(dir, "message", 3, {{"m_from", "Zapper"}, {"m_to", "Cedric"}, {"m_type", "1"}});
  game_fixture::add_records(dir, "news", 2, {{"n_day", "21"}, {"n_news", "Zapper beat Cedric"}});
  game_fixture::add_records(dir, "phone", 3, {{"c_from", "Zapper"}});
  game_fixture::add_records(dir, "destroys", 1, {{"d_alias", "Zapper"}});
  game_fixture::set_records(dir, "maint", {{"m_year", "1995"}, {"m_month", "10"}, {"m_day", "20"}, {"m_flag1b", "1"}});
  const long board = game_fixture::record_count(dir, "chat");
  ASSERT_GT(board, 0);

  auto editor = open_editor(dir);
  // N changes nothing.
  command(*editor, "R");
  ASSERT_TRUE(editor->wait_for("Reset the game?")) << editor->last_failure();
  editor->type("N");
  editor->wait_reply();
  EXPECT_EQ(game_fixture::record_count(dir, "players"), 2);
  command(*editor, "R");
  ASSERT_TRUE(editor->wait_for("Reset the game?")) << editor->last_failure();
  editor->type("Y");
  ASSERT_TRUE(editor->wait_for("The game is reset")) << editor->last_failure();
  editor->type(" ");
  ASSERT_TRUE(editor->wait_for(kMenu)) << editor->last_failure();
  quit(*editor);

  for (const char* table : {"players", "message", "news", "phone"})
    EXPECT_EQ(game_fixture::record_count(dir, table), 0) << table;
  // The roll is the hall of fame across games.
  auto roll = game_fixture::read_records(dir, "destroys");
  ASSERT_EQ(roll.size(), 1u);
  EXPECT_EQ(roll[0].text("d_alias"), "Zapper");
  auto lines = game_fixture::read_records(dir, "chat");
  EXPECT_EQ(static_cast<long>(lines.size()), board);
  for (const auto& line : lines) {
    EXPECT_FALSE(line.deleted);
    EXPECT_EQ(line.text("c_who"), "");
    EXPECT_EQ(line.text("c_chat"), "");
  }
  auto maint = game_fixture::read_records(dir, "maint");
  ASSERT_EQ(maint.size(), 1u);
  EXPECT_EQ(maint[0].num("m_day"), 20);
  EXPECT_EQ(maint[0].num("m_flag1b"), 1);

  // A new game: the first call makes a new agent and plays.
  PtyProgram game(game_fixture::local_play(dir, "Anna Berg"));
  ASSERT_TRUE(game_fixture::new_agent(game, "Fresh")) << game.last_failure();
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10);
  ASSERT_TRUE(game_fixture::read_agent(dir, "Anna Berg"));
  EXPECT_EQ(game_fixture::read_agent(dir, "Anna Berg")->text("p_alias"), "Fresh");
}

// An agent that plays on a node is that node's: its next flush would undo
// a change, and a reset would pack the table below it. The editor refuses
// both until the call has ended; an agent whose node holds no call (one
// that crashed left p_node set) can be changed.
TEST(Editor, LeavesAnAgentInPlayAndTheGameAloneWhileANodePlays) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::add_agent(dir, "Anna Berg", "Zapper", {{"p_gleckles", "500"}});
  game_fixture::add_agent(dir, "Cedric Holt", "Cedric", {{"p_node", "3"}});
  PtyProgram game(game_fixture::door_play(dir, dir.door_sys("Anna Berg", 2), 2));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_EQ(game_fixture::read_agent(dir, "Anna Berg")->num("p_node"), 2);

  auto editor = open_editor(dir);
  pick(*editor, "Zapper", "Anna Berg");
  for (const char* key : {"E", "M", "D"}) {
    SCOPED_TRACE(key);
    command(*editor, key);
    ASSERT_TRUE(editor->wait_for("That agent is in play on a node")) << editor->last_failure();
    EXPECT_TRUE(editor->screen().contains("Node: 2")) << editor->screen().dump();
    editor->type(" ");
    editor->wait_reply();
  }
  command(*editor, "R");
  ASSERT_TRUE(editor->wait_for("Reset the game?")) << editor->last_failure();
  editor->type("Y");
  ASSERT_TRUE(editor->wait_for("The game was not reset")) << editor->last_failure();
  EXPECT_TRUE(editor->screen().contains("PLAYERS")) << editor->screen().dump();
  editor->type(" ");
  editor->wait_reply();
  EXPECT_EQ(game_fixture::record_count(dir, "players"), 2);

  // Node 3 holds no call: Cedric can be moved.
  pick(*editor, "Cedric", "Cedric Holt");
  command(*editor, "M");
  ASSERT_TRUE(editor->wait_for("is now moved.")) << editor->last_failure();
  editor->type(" ");
  editor->wait_reply();

  // Once Anna's call has ended her agent can be changed again.
  game.type("Q");
  ASSERT_EQ(game.wait_exit(), 10);
  pick(*editor, "Zapper", "Anna Berg");
  command(*editor, "E");
  ASSERT_TRUE(editor->wait_for("EDIT AGENT VALUES")) << editor->last_failure();
  command(*editor, "D");
  ASSERT_TRUE(editor->wait_for("New ")) << editor->last_failure();
  editor->type("900\r");
  ASSERT_TRUE(editor->wait_for("Letter of the value")) << editor->last_failure();
  editor->type("\r");
  ASSERT_TRUE(editor->wait_for(kMenu)) << editor->last_failure();
  quit(*editor);
  auto anna = game_fixture::read_agent(dir, "Anna Berg");
  ASSERT_TRUE(anna);
  EXPECT_EQ(anna->num("p_gleckles"), 900);
  EXPECT_EQ(anna->text("p_alias"), "Zapper");
  EXPECT_EQ(game_fixture::read_agent(dir, "Cedric Holt")->num("p_flag1a"), 1);
}

TEST(Editor, RankingsRadarAndGameModeReturnToTheMenu) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::add_agent(dir, "Anna Berg", "Zapper", {{"p_exper", "5000"}});
  game_fixture::set_records(dir, "maint", {{"m_flag1b", "2"}});
  auto editor = open_editor(dir);
  struct listing_case {
    const char* key;
    const char* shows;
  };
  const listing_case listings[] = {{"S", "Zapper"}, {"}", "Anna Berg"}, {"{", "ZONE RADAR"}};
  for (const listing_case& l : listings) {
    SCOPED_TRACE(l.key);
    command(*editor, l.key);
    editor->wait_reply();
    ASSERT_TRUE(editor->wait_for("Any Key")) << editor->last_failure();
    EXPECT_TRUE(editor->screen().contains(l.shows)) << editor->screen().dump();
    EXPECT_FALSE(editor->screen().contains(kMenu)) << editor->screen().dump();
    editor->type(" ");
    ASSERT_TRUE(editor->wait_for(kMenu)) << editor->last_failure();
  }
  command(*editor, "T");
  ASSERT_TRUE(editor->wait_for("Long mode is currently on.")) << editor->last_failure();
  editor->type("Y");
  ASSERT_TRUE(editor->wait_for("Short mode is now on.")) << editor->last_failure();
  quit(*editor);
  EXPECT_EQ(game_fixture::read_records(dir, "maint")[0].num("m_flag1b"), 1);
}

}  // namespace
