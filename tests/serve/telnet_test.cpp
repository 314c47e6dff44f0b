// Telnet callers against a real server on 127.0.0.1: the negotiating socket
// client of the fixture and Debian's telnet client, two callers at once,
// the node lock shared with a BBS door, a crashed game and the sysop's stop.
#include <signal.h>
#include <sys/stat.h>

#include <thread>

#include <gtest/gtest.h>

#include "tests/harness/pty_program.h"
#include "tests/serve/serve_fixture.h"

namespace {

using game_fixture::GameDir;
using serve_fixture::NetCaller;
using serve_fixture::Server;
using serve_fixture::read_file;

// The game's process for a node, from the server's log line.
pid_t game_pid(const Server& server, int node) {
  std::string out = server.output();
  std::string key = "node " + std::to_string(node) + ": ";
  size_t at = out.rfind(key);
  while (at != std::string::npos) {
    size_t line_end = out.find('\n', at);
    std::string line = out.substr(at, line_end - at);
    size_t p = line.find("process ");
    if (p != std::string::npos) return std::atoi(line.c_str() + p + 8);
    if (at == 0) break;
    at = out.rfind(key, at - 1);
  }
  return -1;
}

struct CharsetCase {
  bool utf8_terminal;
  const char* node_setting;
};

class TelnetCharset : public testing::TestWithParam<CharsetCase> {};

// The caller opens an account and plays: the map and its pictures come in
// the character set the terminal showed it decodes; the goodbye follows the
// game's end; the password is kept nowhere in the clear.
TEST_P(TelnetCharset, NewCallerReachesTheZoneMapAndIsSaidGoodbye) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  Server server(dir, {"WebPort Off", "SSHPort Off"});
  ASSERT_TRUE(server.ok()) << server.error();
  NetCaller anna(server.port("telnet"), NetCaller::Kind::telnet, GetParam().utf8_terminal);
  ASSERT_TRUE(anna.connected());
  ASSERT_TRUE(serve_fixture::open_account(anna, "Anna", "secret99")) << anna.failure();
  ASSERT_TRUE(serve_fixture::new_agent(anna, "Zapper")) << anna.failure();
  // The status box's frame is drawn in the code page's line pictures.
  EXPECT_TRUE(anna.screen().contains("═")) << anna.failure();
  EXPECT_NE(read_file(dir.file("SERVE/NODE1/XYBOR.CFG")).find(GetParam().node_setting), std::string::npos);
  std::string door32 = read_file(dir.file("SERVE/NODE1/DOOR32.SYS"));
  EXPECT_EQ(door32.substr(0, 6), "2\r\n3\r\n") << door32;
  EXPECT_NE(door32.find("\r\nAnna\r\nAnna\r\n"), std::string::npos) << door32;

  anna.type("Q");
  ASSERT_TRUE(anna.wait_for("Thank you for playing Xybor, Anna", 10000)) << anna.failure();
  EXPECT_TRUE(anna.wait_closed());
  auto agent = game_fixture::read_agent(dir, "Anna");
  ASSERT_TRUE(agent.has_value());
  EXPECT_EQ(agent->text("p_alias"), "Zapper");

  std::string accounts = read_file(dir.file("ACCOUNTS.TXT"));
  EXPECT_NE(accounts.find("Anna\t$argon2id$"), std::string::npos) << accounts;
  struct stat st {};
  ASSERT_EQ(stat(dir.file("ACCOUNTS.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_TRUE(server.wait_output("node 1: free"));
  std::string log = read_file(dir.file("DOOR.LOG"));
  for (const char* line : {"Connect: telnet from 127.0.0.1", "Account: Anna opened", "node 1  Anna plays",
                           "node 1  free; the game of Anna ended with errorlevel 10"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  EXPECT_EQ(log.find("secret99"), std::string::npos);
  EXPECT_EQ(accounts.find("secret99"), std::string::npos);
  EXPECT_EQ(server.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TelnetCharset,
                         testing::Values(CharsetCase{false, "RemoteCharset CP437"},
                                         CharsetCase{true, "RemoteCharset UTF-8"}),
                         [](const testing::TestParamInfo<CharsetCase>& info) {
                           return info.param.utf8_terminal ? "UTF8Terminal" : "CP437Terminal";
                         });

TEST(Telnet, DebiansTelnetClientLogsInAndWalks) {
  std::string telnet = serve_fixture::find_program("telnet");
  if (telnet.empty()) GTEST_SKIP() << "no telnet client on PATH (Debian's telnet package)";
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  serve_fixture::add_account(dir, "Bo Lind", "hunter22");
  Server server(dir, {"WebPort Off", "SSHPort Off"});
  ASSERT_TRUE(server.ok()) << server.error();
  harness::ProgramOptions o;
  o.path = telnet;
  o.args = {"127.0.0.1", std::to_string(server.port("telnet"))};
  o.env = {"LANG=C", "LC_ALL=C"};
  harness::PtyProgram client(o);
  ASSERT_TRUE(client.wait_for("Name:")) << client.last_failure();
  client.type("Bo Lind\r");
  // The server echoes (the client's own echo is off): the name shows once.
  ASSERT_TRUE(client.wait_for("Name: Bo Lind")) << client.last_failure();
  EXPECT_FALSE(client.screen().contains("Bo LindBo Lind")) << client.screen().dump();
  ASSERT_TRUE(client.wait_for("Password:")) << client.last_failure();
  client.type("hunter22\r");
  ASSERT_TRUE(client.wait_for("Any Key", 10000)) << client.last_failure();
  EXPECT_EQ(client.output().find("hunter22"), std::string::npos);
  EXPECT_NE(client.output().find("********"), std::string::npos);
  ASSERT_TRUE(game_fixture::new_agent(client, "Bobo")) << client.last_failure();
  const size_t drawn = client.output().size();
  client.type("6");
  for (int i = 0; i < 1500 && client.output().size() == drawn && client.running(); ++i) client.pump_for(20);
  EXPECT_GT(client.output().size(), drawn) << client.last_failure();  // the step is drawn
  client.type("Q");
  EXPECT_TRUE(client.wait_for("Thank you for playing", 10000)) << client.last_failure();
  EXPECT_EQ(server.stop(), 0);
}

TEST(Telnet, TwoCallersPlayOnTwoNodesAtOnce) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  Server server(dir, {"WebPort Off", "SSHPort Off"});
  ASSERT_TRUE(server.ok()) << server.error();
  NetCaller anna(server.port("telnet")), bo(server.port("telnet"));
  ASSERT_TRUE(serve_fixture::open_account(anna, "Anna", "secret99")) << anna.failure();
  ASSERT_TRUE(serve_fixture::open_account(bo, "Bo", "secret98")) << bo.failure();
  ASSERT_TRUE(serve_fixture::new_agent(anna, "Annie")) << anna.failure();
  ASSERT_TRUE(serve_fixture::new_agent(bo, "Bobo")) << bo.failure();
  EXPECT_TRUE(server.wait_output("node 1: Anna plays"));
  EXPECT_TRUE(server.wait_output("node 2: Bo plays"));
  // The second agent's rankings show the first one on line.
  bo.type("S");
  EXPECT_TRUE(bo.wait_for("Annie")) << bo.failure();
  EXPECT_EQ(server.stop(), 0);
  EXPECT_TRUE(game_fixture::read_agent(dir, "Anna").has_value());
  EXPECT_TRUE(game_fixture::read_agent(dir, "Bo").has_value());
}

// A BBS door on node 1 keeps it: the server hands out node 2. And a door
// started on a node the server has given is refused before it shows anything.
TEST(NodeLock, ServerAndBbsDoorNeverShareANode) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::add_agent(dir, "Cleo Dahl", "Cleo");
  Server server(dir, {"WebPort Off", "SSHPort Off", "ServeNodes 2"});
  ASSERT_TRUE(server.ok()) << server.error();
  harness::PtyProgram door(game_fixture::door_play(dir, dir.door_sys("Cleo Dahl", 1), 1));
  ASSERT_TRUE(game_fixture::known_agent(door)) << door.last_failure();

  NetCaller anna(server.port("telnet"));
  ASSERT_TRUE(serve_fixture::open_account(anna, "Anna", "secret99")) << anna.failure();
  EXPECT_TRUE(server.wait_output("node 2: Anna plays")) << server.output();

  harness::PtyProgram late(game_fixture::door_play(dir, dir.door_sys("Dora Ek", 2), 2));
  EXPECT_EQ(late.wait_exit(10000), 1) << late.last_failure();
  EXPECT_NE(read_file(dir.file("DOOR.LOG")).find("node 2 is in use by another call"), std::string::npos);

  // With both nodes taken, a third caller is told so.
  NetCaller bo(server.port("telnet"));
  ASSERT_TRUE(serve_fixture::open_account(bo, "Bo", "secret98") || bo.screen().contains("nodes are in use"));
  EXPECT_TRUE(bo.wait_for("All 2 nodes are in use")) << bo.failure();
  EXPECT_TRUE(bo.wait_closed());
  door.type("Q");
  EXPECT_EQ(door.wait_exit(), 10);
  EXPECT_EQ(server.stop(), 0);
}

TEST(Faults, CrashedGameFreesItsNode) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  Server server(dir, {"WebPort Off", "SSHPort Off", "ServeNodes 1"});
  ASSERT_TRUE(server.ok()) << server.error();
  NetCaller anna(server.port("telnet"));
  ASSERT_TRUE(serve_fixture::open_account(anna, "Anna", "secret99")) << anna.failure();
  pid_t game = game_pid(server, 1);
  ASSERT_GT(game, 0) << server.output();
  kill(game, SIGSEGV);
  EXPECT_TRUE(anna.wait_for("The game ended unexpectedly")) << anna.failure();
  EXPECT_TRUE(server.wait_output("node 1: free")) << server.output();
  NetCaller bo(server.port("telnet"));
  ASSERT_TRUE(serve_fixture::open_account(bo, "Bo", "secret98")) << bo.failure();
  EXPECT_TRUE(server.wait_output("node 1: Bo plays")) << server.output();
  EXPECT_EQ(server.stop(), 0);
}

// The sysop's stop: the caller in play is warned, the game saves through
// its own hang-up path (the kit logs its end), the server exits 0.
TEST(Faults, StoppedServerWarnsAndSavesTheCallers) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  Server server(dir, {"WebPort Off", "SSHPort Off"});
  ASSERT_TRUE(server.ok()) << server.error();
  NetCaller anna(server.port("telnet")), late(server.port("telnet"));
  ASSERT_TRUE(serve_fixture::open_account(anna, "Anna", "secret99")) << anna.failure();
  ASSERT_TRUE(serve_fixture::new_agent(anna, "Annie")) << anna.failure();
  ASSERT_TRUE(late.wait_for("Name:")) << late.failure();
  EXPECT_EQ(server.stop(), 0);
  EXPECT_TRUE(anna.wait_for("shutting down")) << anna.failure();
  EXPECT_TRUE(anna.wait_for("Your agent is saved")) << anna.failure();
  EXPECT_TRUE(late.wait_for("shutting down")) << late.failure();
  std::string log = read_file(dir.file("DOOR.LOG"));
  EXPECT_NE(log.find("End: "), std::string::npos) << log;
  EXPECT_NE(log.find("node 1  free; the game of Anna ended with errorlevel 10"), std::string::npos) << log;
  auto agent = game_fixture::read_agent(dir, "Anna");
  ASSERT_TRUE(agent.has_value());
  EXPECT_EQ(agent->text("p_alias"), "Annie");
}

}  // namespace
