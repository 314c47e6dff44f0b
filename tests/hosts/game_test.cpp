// The whole game with its game directory on a volume two hosts share (the
// screen tests of several nodes run across hosts too, by across.sh): a
// node number in play on one host is refused on the other, the daily maintenance on
// one host while the other host's caller plays stops as on one machine,
// and a host cut off from the file server ends its call within a bounded
// time, its agent's record whole once the host is back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "tests/fixture/game_dir.h"
#include "tests/fixture/screen_text.h"
#include "tests/fixture/world.h"
#include "tests/harness/pty_program.h"
#include "tests/hosts/bed.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

constexpr int kZone = 5;

hosts::Bed* bed = nullptr;

class HostsGame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { bed = new hosts::Bed(2); }
  static void TearDownTestSuite() {
    delete bed;
    bed = nullptr;
  }
  void SetUp() override {
    HOSTS_NEED_BED(bed);
    ASSERT_TRUE(dir.ok()) << dir.error();
    ASSERT_TRUE(world::write_zone(dir, kZone, world::open_zone()));
  }
  void TearDown() override {
    for (auto& node : nodes) {
      if (!node->running()) continue;
      node->hang_up();
      node->wait_exit(15000);
    }
  }
  // The game directory as `host` sees it on the volume.
  std::string shared(const std::string& host) const {
    return bed->mount(host) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  // Puts the local game directory (with every drop directory made so far)
  // on the volume.
  void share() { ASSERT_EQ(bed->run("h1", {"cp", "-a", dir.path(), shared("h1")}), 0); }
  // Takes the tables back from the volume into the local directory, to read.
  void take_back() {
    ASSERT_EQ(bed->run("h2", {"sh", "-c", "cp -a '" + shared("h2") + "'/. '" + dir.path() + "'/"}), 0);
  }
  void place(const std::string& name, const std::string& alias, int row, int col) {
    world::place_agent(dir, name, alias, kZone, row, col);
  }
  // The program as the fixture would start it, run on `host` in the shared
  // directory: every path of the local directory becomes the volume's.
  harness::ProgramOptions on_host(const std::string& host, harness::ProgramOptions o) const {
    auto swap = [&](std::string s) {
      if (s.rfind(dir.path(), 0) == 0) s = shared(host) + s.substr(dir.path().size());
      return s;
    };
    std::vector<std::string> inner{"env", "--chdir=" + shared(host), o.path};
    for (auto& a : o.args) inner.push_back(swap(a));
    harness::ProgramOptions r = o;
    auto cmd = bed->command(host, inner);
    r.path = cmd.front();
    r.args.assign(cmd.begin() + 1, cmd.end());
    return r;
  }
  PtyProgram& start(const std::string& host, harness::ProgramOptions o) {
    nodes.push_back(std::make_unique<PtyProgram>(on_host(host, std::move(o))));
    return *nodes.back();
  }
  PtyProgram& door(const std::string& host, const std::string& dropdir, int node) {
    PtyProgram& game = start(host, game_fixture::door_play(dir, dropdir, node));
    EXPECT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
    // A login pause still up when the map was looked for is passed here.
    for (int i = 0; i < 5 && !game.screen().contains("Battles Remaining"); ++i) {
      game.wait_reply();
      if (game_fixture::login_pause(game.screen())) game.type(" ");
    }
    EXPECT_TRUE(game.wait_for("Battles Remaining", 10000)) << game.last_failure();
    EXPECT_TRUE(game.wait_reply(10000)) << game.last_failure();
    return game;
  }
  static void keys(PtyProgram& game, const std::string& typed) {
    EXPECT_TRUE(game_fixture::press(game, typed)) << game.last_failure();
  }

  GameDir dir;
  std::vector<std::unique_ptr<PtyProgram>> nodes;
};

TEST_F(HostsGame, ANodeInPlayOnOneHostIsRefusedOnTheOther) {
  place("Ann Able", "Ann", 5, 10);
  place("Bob Baker", "Bob", 8, 20);
  // Bob's drop file names node 1 too, in a folder of its own.
  std::string bob_drop = dir.door_sys("Bob Baker", 1) + "-bob";
  std::filesystem::rename(dir.door_sys("Bob Baker", 1), bob_drop);
  std::string ann_drop = dir.door_sys("Ann Able", 1);
  share();
  PtyProgram& ann = door("h1", ann_drop, 1);
  PtyProgram& bob = start("h2", game_fixture::door_play(dir, bob_drop, 1));
  int code = bob.wait_exit(20000);
  EXPECT_NE(code, 10);
  EXPECT_NE(code, 0);
  EXPECT_NE(bob.output().find("node 1 is in use"), std::string::npos) << bob.output();
  keys(ann, "5");
  EXPECT_TRUE(game_fixture::agent_at(ann, 5, 10)) << ann.screen().dump();
}

TEST_F(HostsGame, TheMaintenanceOnOneHostStopsWhileTheOtherHostsCallerPlays) {
  place("Ann Able", "Ann", 5, 10);
  std::string ann_drop = dir.door_sys("Ann Able", 1);
  share();
  PtyProgram& ann = door("h1", ann_drop, 1);
  PtyProgram& run = start("h2", game_fixture::maint_run(dir));
  int code = run.wait_exit(20000);
  EXPECT_NE(code, 0);
  EXPECT_NE(code, 10);
  EXPECT_NE(run.output().find("TALK"), std::string::npos) << run.output();
  ann.type("Q");
  EXPECT_EQ(ann.wait_exit(15000), 10);
  PtyProgram& again = start("h2", game_fixture::maint_run(dir));
  EXPECT_EQ(again.wait_exit(30000), 0) << again.output();
}

TEST_F(HostsGame, ACallOnAHostCutOffFromTheFileServerEndsAndTheRecordStaysWhole) {
  place("Ann Able", "Ann", 5, 10);
  place("Bob Baker", "Bob", 8, 20);
  std::string ann_drop = dir.door_sys("Ann Able", 1), bob_drop = dir.door_sys("Bob Baker", 2);
  share();
  PtyProgram& ann = door("h1", ann_drop, 1);
  PtyProgram& bob = door("h2", bob_drop, 2);
  keys(ann, "66");
  bed->cut("h1");
  ann.type("6");
  // The file server is given up after seconds: the call ends, its caller
  // told why, well before any time limit of the call.
  int code = ann.wait_exit(60000);
  EXPECT_EQ(code, 3) << "the call on the cut host still runs\n" << ann.screen().dump();
  EXPECT_TRUE(ann.screen().contains("files cannot be reached")) << ann.screen().dump();
  // Bob plays on meanwhile.
  keys(bob, "6");
  EXPECT_TRUE(game_fixture::agent_at(bob, 8, 21)) << bob.screen().dump();
  bed->heal("h1");
  bob.type("Q");
  EXPECT_EQ(bob.wait_exit(15000), 10);
  std::string out;
  EXPECT_EQ(bed->run("h2", {XBASE_CHECK, shared("h2") + "/PLAYERS"}, &out), 0) << out;
  take_back();
  auto a = game_fixture::read_agent(dir, "Ann Able");
  ASSERT_TRUE(a);
  // the steps before the cut were saved; the one in flight may be lost
  EXPECT_GE(a->num("p_position"), world::zone_cell(5, 12));
  EXPECT_LE(a->num("p_position"), world::zone_cell(5, 13));
}

}  // namespace
