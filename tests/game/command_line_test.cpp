// The forms of the command line: local play in any case of the keyword,
// with and without a caller's name; a drop directory with and without a
// node number; the configuration file named by the third argument only.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/fixture/game_dir.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

// Plays a new agent to the map, notes the node stored while it plays, quits.
long node_while_playing(const GameDir& dir, std::vector<std::string> args,
                        const std::string& caller) {
  PtyProgram game(game_fixture::program(dir, std::move(args)));
  EXPECT_TRUE(game_fixture::new_agent(game, "Nodey")) << game.last_failure();
  auto agent = game_fixture::read_agent(dir, caller);
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10);
  return agent ? agent->num("p_node") : -1;
}

TEST(CommandLine, LocalInAnyCasePlaysOnNode99) {
  struct local_case {
    std::vector<std::string> args;
    const char* caller;
  };
  const local_case cases[] = {
      {{"LOCAL"}, "Sysop"},
      {{"lOcAl"}, "Sysop"},
      {{"Local", "Anna"}, "Anna"},
      // The name's leading digits go into the kit's node field; the
      // node of local play is 99 all the same.
      {{"local", "7 of Nine"}, "7 of Nine"},
  };
  for (const local_case& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    GameDir dir;
    ASSERT_TRUE(dir.ok()) << dir.error();
    EXPECT_EQ(node_while_playing(dir, c.args, c.caller), 99);
    auto agent = game_fixture::read_agent(dir, c.caller);
    ASSERT_TRUE(agent);
    EXPECT_EQ(agent->num("p_node"), 0);
    // Every line the door log holds of the call names that node.
    std::ifstream log(dir.file("DOOR.LOG"));
    std::string line;
    int lines = 0;
    while (std::getline(log, line)) {
      ++lines;
      EXPECT_NE(line.find("  node 99  "), std::string::npos) << line;
    }
    EXPECT_GE(lines, 2);
  }
}

TEST(CommandLine, DropDirectoryWithAndWithoutANodeNumber) {
  struct door_case {
    const char* second;  // nullptr: the directory alone
    long node;
  };
  // The node number is the second argument's leading digits; where it
  // names none, the drop file's node (4 here) is the call's.
  const door_case cases[] = {{"2", 2}, {nullptr, 4}, {"5x", 5}, {"x5", 4}, {"0", 4}};
  for (const door_case& c : cases) {
    SCOPED_TRACE(c.second ? c.second : "(none)");
    GameDir dir;
    ASSERT_TRUE(dir.ok()) << dir.error();
    std::string drop = dir.door_sys("Cy Door", 4);
    std::vector<std::string> args{drop};
    if (c.second) args.push_back(c.second);
    EXPECT_EQ(node_while_playing(dir, args, "Cy Door"), c.node);
  }
}

// A BBS's drop directory may lie deep: its whole path is used, not the
// first 59 characters of it.
TEST(CommandLine, ALongDropDirectoryPathIsUsedWhole) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  std::string deep = dir.file("bbs");
  while (deep.size() < 200) deep += "/nodes-of-the-board";
  std::filesystem::create_directories(std::filesystem::path(deep).parent_path());
  std::filesystem::rename(dir.door_sys("Cy Door", 4), deep);
  EXPECT_EQ(node_while_playing(dir, {deep, "4"}, "Cy Door"), 4);
}

TEST(CommandLine, ThirdArgumentNamesTheConfigurationFile) {
  struct config_case {
    int extra;  // arguments after the file name
    bool alternate_read;
  };
  // Only with exactly three arguments is the third one the file; with more
  // the default XYBOR.CFG is read.
  const config_case cases[] = {{0, true}, {1, false}};
  for (const config_case& c : cases) {
    SCOPED_TRACE(c.extra);
    GameDir dir;
    ASSERT_TRUE(dir.ok()) << dir.error();
    dir.config({"LogFileName default.log"});
    dir.write("OTHER.CFG", "LogFileName other.log\n");
    std::string drop = dir.door_sys("Cy Door", 3);
    std::vector<std::string> args{drop, "3", "OTHER.CFG"};
    for (int i = 0; i < c.extra; ++i) args.push_back("more");
    EXPECT_EQ(node_while_playing(dir, args, "Cy Door"), 3);
    EXPECT_EQ(std::filesystem::exists(dir.file("other.log")), c.alternate_read);
    EXPECT_EQ(std::filesystem::exists(dir.file("default.log")), !c.alternate_read);
  }
}

}  // namespace
