// The node folder where a BBS leaves the drop files of earlier calls: the
// game plays the caller of this call's file and never an earlier caller's
// agent.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/fixture/drop_lines.h"
#include "tests/fixture/game_dir.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DropFolder, AnEarlierCallersDoor32SysBesideThisCallsDoorSysPlaysThisCaller) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::add_agent(dir, "Bert Other", "Bertie");
  // Bert's earlier call through a DOOR32.SYS entry (standard I/O), then
  // Anna's call through a DOOR.SYS entry on the same node.
  const std::string drop = dir.door32_sys("Bert Other", 1, -1);
  ASSERT_TRUE(door_test::written_ago(drop + "/DOOR32.SYS", 3600));
  ASSERT_EQ(dir.door_sys("Anna Berg", 1), drop);
  PtyProgram game(game_fixture::door_play(dir, drop, 1));
  // Anna is new: she is asked for an alias instead of landing on Bertie's map.
  ASSERT_TRUE(game_fixture::new_agent(game, "Annie", 'F')) << game.last_failure();
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10);
  EXPECT_TRUE(game_fixture::read_agent(dir, "Anna Berg"));
  const std::string log = read_text(dir.file("DOOR.LOG"));
  EXPECT_NE(log.find("caller Anna Berg, drop file DOOR.SYS"), std::string::npos) << log;
  EXPECT_EQ(log.find("caller Bert Other"), std::string::npos) << log;
}

TEST(DropFolder, OnlyAnEarlierCallersFileIsRefusedAndHisAgentKept) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::add_agent(dir, "Bert Other", "Bertie");
  const auto before = game_fixture::read_agent(dir, "Bert Other");
  ASSERT_TRUE(before);
  const std::string drop = dir.door32_sys("Bert Other", 2, -1);
  ASSERT_TRUE(door_test::written_ago(drop + "/DOOR32.SYS", 2 * 3600 + 600));
  PtyProgram game(game_fixture::door_play(dir, drop, 2));
  const std::string says = drop + "/DOOR32.SYS was written 2 hours 10 minutes before this call began";
  EXPECT_EQ(game.wait_exit(), 1);
  EXPECT_NE(game.output().find(says), std::string::npos) << game.output();
  EXPECT_NE(read_text(dir.file("DOOR.LOG")).find(says), std::string::npos) << read_text(dir.file("DOOR.LOG"));
  const auto after = game_fixture::read_agent(dir, "Bert Other");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->fields, before->fields);
}

}  // namespace
