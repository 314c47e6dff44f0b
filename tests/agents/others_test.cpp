// The other agents on the zone map, with several real programs on one game
// directory: figures that follow their nodes' steps, invisible agents, an
// agent gone into the center, a node killed in play, and the meeting on one
// square.
#include <gtest/gtest.h>

#include <cstdio>

#include <signal.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/table/d4.h"
#include "tests/fixture/game_dir.h"
#include "tests/fixture/screen_text.h"
#include "tests/fixture/world.h"
#include "platform/door/nodelock.h"
#include "tests/harness/pty_program.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;
using Values = std::initializer_list<std::pair<std::string, std::string>>;

constexpr int kZone = 5;
constexpr char32_t kOther = U'☺';

// An agent on the zone map of kZone at (row, col), as world::place_agent
// puts it, then the values given.
void place(const GameDir& dir, const std::string& name, const std::string& alias, int row, int col,
           Values more = {}) {
  world::place_agent(dir, name, alias, kZone, row, col);
  if (more.size() > 0) {
    ASSERT_TRUE(game_fixture::set_agent(dir, name, more));
  }
}

void move_to(const GameDir& dir, const std::string& name, int row, int col, Values more = {}) {
  ASSERT_TRUE(game_fixture::set_agent(dir, name, {{"p_position", std::to_string(world::zone_cell(row, col))}}));
  if (more.size() > 0) {
    ASSERT_TRUE(game_fixture::set_agent(dir, name, more));
  }
}

class Others : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.ok()) << dir.error();
    ASSERT_TRUE(world::write_zone(dir, kZone, world::open_zone()));
  }
  void TearDown() override {
    for (auto& node : nodes) {
      if (!node->running()) continue;
      node->hang_up();
      node->wait_exit();
    }
  }
  // A node for the agent of `name` (node numbers from 1 in start order).
  PtyProgram& start(const std::string& name) {
    const int number = static_cast<int>(nodes.size()) + 1;
    nodes.push_back(std::make_unique<PtyProgram>(game_fixture::door_play(dir, dir.door_sys(name, number), number)));
    PtyProgram& game = *nodes.back();
    EXPECT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
    game.wait_reply();
    return game;
  }
  static void keys(PtyProgram& game, const std::string& typed) {
    EXPECT_TRUE(game_fixture::press(game, typed)) << game.last_failure();
  }
  static harness::Cell at(PtyProgram& game, int row, int col) { return game.screen().cell(row, col); }

  void see_each_other_walk() {
    // A hundred agents of other zones come first in the table: the list of
    // the agents seen is as long as the table.
    game_fixture::add_records(dir, "players", 100,
                              {{"p_name", "Elsewhere"}, {"p_alias", "Far"}, {"p_zone", "7"}, {"p_flag1a", "2"},
                               {"p_position", "300"}});
    place(dir, "Ann Able", "Ann", 5, 10);
    place(dir, "Bob Baker", "Bob", 8, 20);
    PtyProgram& ann = start("Ann Able");
    PtyProgram& bob = start("Bob Baker");

    // Bob logged in after Ann drew her map: her next step shows him.
    keys(ann, "5");
    EXPECT_EQ(at(ann, 8, 20).ch, kOther) << ann.screen().dump();
    EXPECT_EQ(at(ann, 8, 20).fg, 14) << "an agent on line is yellow";
    EXPECT_EQ(at(bob, 5, 10).ch, kOther) << bob.screen().dump();
    EXPECT_EQ(at(bob, 5, 10).fg, 14);

    keys(bob, "66");
    keys(ann, "5");
    EXPECT_EQ(at(ann, 8, 20).ch, U' ') << ann.screen().dump();
    EXPECT_EQ(at(ann, 8, 22).ch, kOther) << ann.screen().dump();

    keys(ann, "2");
    keys(bob, "5");
    EXPECT_EQ(at(bob, 5, 10).ch, U' ') << bob.screen().dump();
    EXPECT_EQ(at(bob, 6, 10).ch, kOther) << bob.screen().dump();
    EXPECT_TRUE(game_fixture::agent_at(bob, 8, 22)) << bob.screen().dump();
  }
  // Puts in place of PLAYERS.CDX the index of an earlier release: the
  // same table without the P_ZONE tag (the table holds no agent yet).
  bool index_without_zone_tag() {
    CODE4 code;
    d4init(&code);
    DATA4* players = d4open(&code, dir.file("players").c_str());
    if (players == nullptr) return false;
    std::vector<std::string> names;
    std::vector<FIELD4INFO> fields;
    for (int j = 1; j <= d4num_fields(players); ++j) names.push_back(f4name(d4field_j(players, j)));
    for (int j = 1; j <= d4num_fields(players); ++j) {
      FIELD4* f = d4field_j(players, j);
      fields.push_back({names[static_cast<size_t>(j - 1)].c_str(), f4type(f), f4len(f), f4decimals(f)});
    }
    fields.push_back({nullptr, 0, 0, 0});
    const bool empty = d4reccount(players) == 0;
    d4close(players);
    TAG4INFO tags[] = {{"P_NAME", "P_NAME", nullptr, 0, 0},
                       {"P_ALIAS", "P_ALIAS", nullptr, 0, 0},
                       {"P_EXPER", "P_EXPER", nullptr, 0, 1},
                       {nullptr, nullptr, nullptr, 0, 0}};
    DATA4* older = d4create(&code, dir.file("older").c_str(), fields.data(), tags);
    const bool made = older != nullptr && d4close(older) == 0;
    d4init_undo(&code);
    return empty && made && std::rename(dir.file("OLDER.CDX").c_str(), dir.file("PLAYERS.CDX").c_str()) == 0;
  }


  GameDir dir;
  std::vector<std::unique_ptr<PtyProgram>> nodes;
};

TEST_F(Others, TwoNodesOnOneZoneSeeEachOtherWalk) { see_each_other_walk(); }

// A PLAYERS.CDX made before the zone tag: every record is walked, and the
// agents are seen the same.
TEST_F(Others, WithAnIndexOfAnEarlierReleaseTwoNodesSeeEachOtherWalk) {
  ASSERT_TRUE(index_without_zone_tag()) << "the older index could not be made";
  see_each_other_walk();
}

TEST_F(Others, AnAgentThatLeftTheZoneIsWipedFromItsLastSquare) {
  place(dir, "Ann Able", "Ann", 5, 10);
  place(dir, "Bob Baker", "Bob", 8, 20);
  PtyProgram& ann = start("Ann Able");
  keys(ann, "5");
  ASSERT_EQ(at(ann, 8, 20).ch, kOther) << ann.screen().dump();
  // Another program moves Bob's agent into the next zone: the zone tag no
  // longer has him in Ann's zone, and her next step wipes his figure.
  ASSERT_TRUE(game_fixture::set_agent(dir, "Bob Baker", {{"p_zone", std::to_string(kZone + 1)}}));
  keys(ann, "5");
  EXPECT_EQ(at(ann, 8, 20).ch, U' ') << ann.screen().dump();
  // Back in her zone on another square: drawn there.
  ASSERT_TRUE(game_fixture::set_agent(dir, "Bob Baker", {{"p_zone", std::to_string(kZone)}}));
  move_to(dir, "Bob Baker", 9, 30);
  keys(ann, "5");
  EXPECT_EQ(at(ann, 9, 30).ch, kOther) << ann.screen().dump();
  EXPECT_EQ(at(ann, 8, 20).ch, U' ') << ann.screen().dump();
}

TEST_F(Others, TheSysopPlayingLocallyIsOnLine) {
  place(dir, "Ann Able", "Ann", 5, 10);
  place(dir, "Sysop", "Boss", 8, 20);
  PtyProgram& ann = start("Ann Able");
  nodes.push_back(std::make_unique<PtyProgram>(game_fixture::local_play(dir, "Sysop")));
  PtyProgram& sysop = *nodes.back();
  ASSERT_TRUE(game_fixture::known_agent(sysop)) << sysop.last_failure();
  sysop.wait_reply();
  keys(ann, "5");
  EXPECT_EQ(at(ann, 8, 20).ch, kOther) << ann.screen().dump();
  EXPECT_EQ(at(ann, 8, 20).fg, 14) << ann.screen().dump();
}

// A board that starts the door with its drop directory alone: the call
// plays on its drop file's node, its record names that node, and the other
// nodes draw it on line.
TEST_F(Others, ACallOnItsDropFilesNodeIsOnLine) {
  place(dir, "Ann Able", "Ann", 5, 10);
  place(dir, "Bob Baker", "Bob", 8, 20);
  PtyProgram& ann = start("Ann Able");
  nodes.push_back(std::make_unique<PtyProgram>(game_fixture::program(dir, {dir.door_sys("Bob Baker", 2)})));
  PtyProgram& bob = *nodes.back();
  ASSERT_TRUE(game_fixture::known_agent(bob)) << bob.last_failure();
  bob.wait_reply();
  auto stored = game_fixture::read_agent(dir, "Bob Baker");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->num("p_node"), 2);
  keys(ann, "5");
  EXPECT_EQ(at(ann, 8, 20).ch, kOther) << ann.screen().dump();
  EXPECT_EQ(at(ann, 8, 20).fg, 14) << "an agent on line is yellow";
}

TEST_F(Others, AnAgentOffLineIsWhiteAndAnInvisibleOneIsNeverDrawn) {
  place(dir, "Ann Able", "Ann", 5, 10);
  place(dir, "Cy Cole", "Cy", 6, 6);
  place(dir, "Di Dunn", "Di", 7, 7, {{"p_flag5", "1"}});
  // Cy's last call on Ann's node 1 ended without saving.
  ASSERT_TRUE(game_fixture::set_agent(dir, "Cy Cole", {{"p_node", "1"}}));
  PtyProgram& ann = start("Ann Able");
  EXPECT_EQ(at(ann, 6, 6).ch, kOther) << ann.screen().dump();
  EXPECT_EQ(at(ann, 6, 6).fg, 15) << "an agent off line is white";
  EXPECT_EQ(at(ann, 7, 7).ch, U' ') << ann.screen().dump();

  // Cy turns invisible and steps on: his old square is wiped, the new one
  // shows nothing; Di walks unseen.
  move_to(dir, "Cy Cole", 6, 7, {{"p_flag5", "1"}});
  move_to(dir, "Di Dunn", 7, 8);
  keys(ann, "5");
  EXPECT_EQ(at(ann, 6, 6).ch, U' ') << ann.screen().dump();
  EXPECT_EQ(at(ann, 6, 7).ch, U' ') << ann.screen().dump();
  EXPECT_EQ(at(ann, 7, 8).ch, U' ') << ann.screen().dump();
}

TEST_F(Others, AnAgentGoneIntoTheCenterIsWipedOnceAndThenLeftAlone) {
  // Zone 1 with its center door; Bob stands west of it.
  world::Layout sparkton = world::open_zone();
  sparkton.put(5, 20, '>');
  ASSERT_TRUE(world::write_zone(dir, 1, sparkton));
  place(dir, "Bob Baker", "Bob", 5, 19, {{"p_zone", "1"}});
  place(dir, "Ann Able", "Ann", 10, 10, {{"p_zone", "1"}});
  // An agent off line whose record lies after Bob's.
  place(dir, "Cy Cole", "Cy", 12, 12, {{"p_zone", "1"}});
  PtyProgram& bob = start("Bob Baker");
  PtyProgram& ann = start("Ann Able");
  ASSERT_EQ(at(ann, 5, 19).ch, kOther) << ann.screen().dump();

  keys(bob, "6");
  ASSERT_TRUE(bob.wait_for("Room [")) << bob.last_failure();
  keys(ann, "5");
  EXPECT_EQ(at(ann, 5, 19).ch, U' ') << ann.screen().dump();

  // Cy comes to stand on Bob's last square: Bob, in the center, is not
  // wiped from it again.
  move_to(dir, "Cy Cole", 5, 19);
  keys(ann, "5");
  ASSERT_EQ(at(ann, 5, 19).ch, kOther) << ann.screen().dump();
  keys(ann, "55");
  EXPECT_EQ(at(ann, 5, 19).ch, kOther) << ann.screen().dump();
  EXPECT_EQ(at(ann, 5, 19).fg, 15);
}

TEST_F(Others, ANodeKilledInPlayLeavesNoAgentOnLine) {
  place(dir, "Ann Able", "Ann", 5, 10);
  place(dir, "Bob Baker", "Bob", 8, 20);
  PtyProgram& ann = start("Ann Able");
  PtyProgram& bob = start("Bob Baker");
  keys(ann, "5");
  ASSERT_EQ(at(ann, 8, 20).fg, 14) << ann.screen().dump();

  ASSERT_EQ(::kill(bob.pid(), SIGKILL), 0);
  EXPECT_EQ(bob.wait_exit(), 128 + SIGKILL);
  auto stored = game_fixture::read_agent(dir, "Bob Baker");
  ASSERT_TRUE(stored.has_value());
  ASSERT_EQ(stored->num("p_node"), 2) << "the killed node saved nothing";

  // Ann's next step finds node 2 free: Bob is there, off line.
  keys(ann, "5");
  EXPECT_EQ(at(ann, 8, 20).ch, kOther) << ann.screen().dump();
  EXPECT_EQ(at(ann, 8, 20).fg, 15) << ann.screen().dump();
  // Asking after node 2 left Ann's own node lock in place.
  EXPECT_EQ(od::node_lock_holder(dir.path(), 1), ann.pid());
}

}  // namespace
