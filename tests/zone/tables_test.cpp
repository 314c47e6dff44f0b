// A layout table that is missing or lacks the columns the game reads ends
// the program through the table store's exit, which names the file in the
// door log; nothing of the agent is lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/fixture/game_dir.h"
#include "platform/table/d4.h"
#include "tests/harness/pty_program.h"

namespace {

using game_fixture::GameDir;

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(LayoutTables, AMissingTableEndsTheProgramNamingIt) {
  struct Case {
    const char* file;
    const char* module;  // where the agent was stored
    const char* named;   // what the log must name
  };
  for (const Case& c : {Case{"ZONE.DBF", "2", "ZONE"}, Case{"MISSION.DBF", "1", "MISSION"}}) {
    SCOPED_TRACE(c.file);
    GameDir dir;
    ASSERT_TRUE(dir.ok()) << dir.error();
    game_fixture::add_agent(dir, "Tess Tables", "Tess",
                            {{"p_flag1a", c.module}, {"p_gleckles", "777"}});
    std::filesystem::remove(dir.file(c.file));
    harness::PtyProgram game(game_fixture::local_play(dir, "Tess Tables"));
    for (int i = 0; i < 6 && game.running(); ++i) {
      game.wait_reply();
      if (game_fixture::login_pause(game.screen())) game.type(" ");
    }
    const int code = game.wait_exit();
    EXPECT_NE(code, 0);
    EXPECT_NE(code, 10);
    EXPECT_NE(code, -1);
    std::string log = slurp(dir.file("DOOR.LOG"));
    for (char& ch : log) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_NE(log.find(c.named), std::string::npos) << log;
    const auto agent = game_fixture::read_agent(dir, "Tess Tables");
    ASSERT_TRUE(agent.has_value());
    EXPECT_EQ(agent->num("p_gleckles"), 777);
  }
}

TEST(LayoutTables, AZoneTableWithoutTheAgentsColumnEndsTheProgram) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  // A zone table made for a smaller world: columns for zones 1 to 6 only,
  // and the agent stands in zone 7.
  for (const char* name : {"ZONE.DBF", "ZONE.CDX"}) std::filesystem::remove(dir.file(name));
  {
    CODE4 code;
    d4init(&code);
    const FIELD4INFO fields[] = {{"zone1", 'C', 1, 0}, {"zone2", 'C', 1, 0}, {"zone3", 'C', 1, 0},
                                 {"zone4", 'C', 1, 0}, {"zone5", 'C', 1, 0}, {"zone6", 'C', 1, 0},
                                 {nullptr, 0, 0, 0}};
    DATA4* zone = d4create(&code, dir.file("ZONE.DBF").c_str(), fields, nullptr);
    ASSERT_NE(zone, nullptr);
    d4close(zone);
    d4init_undo(&code);
  }
  game_fixture::add_agent(dir, "Tess Tables", "Tess",
                          {{"p_flag1a", "2"}, {"p_zone", "7"}, {"p_position", "300"},
                           {"p_gleckles", "777"}});
  harness::PtyProgram game(game_fixture::local_play(dir, "Tess Tables"));
  for (int i = 0; i < 6 && game.running(); ++i) {
    game.wait_reply();
    if (game_fixture::login_pause(game.screen())) game.type(" ");
  }
  const int code = game.wait_exit();
  EXPECT_NE(code, 0);
  EXPECT_NE(code, 10);
  EXPECT_NE(code, -1);
  std::string log = slurp(dir.file("DOOR.LOG"));
  EXPECT_NE(log.find("zone7"), std::string::npos) << log;
  const auto agent = game_fixture::read_agent(dir, "Tess Tables");
  ASSERT_TRUE(agent.has_value());
  EXPECT_EQ(agent->num("p_gleckles"), 777);
  EXPECT_EQ(agent->num("p_zone"), 7);
}

}  // namespace
