// The sysop's commands against a running server with two callers: the list
// of calls, a line to every caller, the split-screen chat on the sysop's
// terminal, and ending a call with the agent saved.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "serve/control.h"
#include "tests/harness/pty_program.h"
#include "tests/serve/serve_fixture.h"

namespace {

using game_fixture::GameDir;
using serve_fixture::NetCaller;
using serve_fixture::Server;

struct Outcome {
  int code;
  std::string output;
};

// `xybor ARGS...` in the game directory, on a terminal of its own.
Outcome run(const GameDir& dir, std::vector<std::string> args) {
  harness::PtyProgram p(game_fixture::program(dir, std::move(args)));
  int code = p.wait_exit(10000);  // with all it wrote read
  return {code, p.output()};
}

class SysopView : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.ok()) << dir.error();
    server = std::make_unique<Server>(dir, std::vector<std::string>{"WebPort Off", "SSHPort Off"});
    ASSERT_TRUE(server->ok()) << server->error();
    anna = std::make_unique<NetCaller>(server->port("telnet"));
    ASSERT_TRUE(serve_fixture::open_account(*anna, "Anna", "secret99")) << anna->failure();
    ASSERT_TRUE(serve_fixture::new_agent(*anna, "Zapper")) << anna->failure();
    bo = std::make_unique<NetCaller>(server->port("telnet"));
    // Bo's client names its terminal and window.
    static const char kTtype[] = "\xff\xfb\x18\xff\xfa\x18\x00" "VT-BO\xff\xf0";
    bo->send_raw(std::string(kTtype, sizeof kTtype - 1));
    bo->window(100, 30);
    ASSERT_TRUE(serve_fixture::open_account(*bo, "Bo", "secret99")) << bo->failure();
    ASSERT_TRUE(serve_fixture::new_agent(*bo, "Blaster")) << bo->failure();
  }

  GameDir dir;
  std::unique_ptr<Server> server;
  std::unique_ptr<NetCaller> anna, bo;
};

TEST_F(SysopView, WhoListsBothCallsAndTheSocketIsTheOwnersOnly) {
  struct stat st {};
  ASSERT_EQ(stat(dir.file(serve::control_socket_name()).c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  Outcome who = run(dir, {"who"});
  ASSERT_EQ(who.code, 0) << who.output;
  EXPECT_NE(who.output.find("Node Account      Agent        Address         Terminal             Since Idle"),
            std::string::npos)
      << who.output;
  EXPECT_NE(who.output.find("1    Anna         Zapper       127.0.0.1       telnet"), std::string::npos) << who.output;
  EXPECT_NE(who.output.find("2    Bo           Blaster      127.0.0.1       telnet VT-BO 100x30"), std::string::npos)
      << who.output;
}

TEST_F(SysopView, SayShowsTheLineToEveryCaller) {
  ASSERT_TRUE(anna->wait_for("[Q]uit")) << anna->failure();  // the menu line, drawn last
  const std::string map = anna->screen().text();
  Outcome say = run(dir, {"say", "Back", "in", "five", "minutes"});
  ASSERT_EQ(say.code, 0) << say.output;
  EXPECT_NE(say.output.find("told 2 callers"), std::string::npos) << say.output;
  EXPECT_TRUE(anna->wait_for("Sysop: Back in five minutes")) << anna->failure();
  EXPECT_TRUE(bo->wait_for("Sysop: Back in five minutes")) << bo->failure();
  EXPECT_TRUE(server->wait_output("The sysop said to 2 callers: Back in five minutes"));
  // After a while the game draws its screen whole again: the line is gone.
  anna->wait_screen([&](const harness::Screen& s) { return s.text() == map; }, 60000);
  EXPECT_EQ(anna->screen().text(), map) << anna->failure();
}

TEST_F(SysopView, ChatOpensTheSplitScreenWithOneCaller) {
  harness::PtyProgram sysop(game_fixture::program(dir, {"chat", "2"}));
  // As the console's chat key does: the game's notice first, then on a key
  // both screens show the chat's divider, the caller on top.
  ASSERT_TRUE(bo->wait_for("THIS FUNCTION DOES NOT PAGE THE SYSOP!", 10000)) << bo->failure();
  ASSERT_TRUE(sysop.wait_for("THIS FUNCTION DOES NOT PAGE THE SYSOP!", 10000)) << sysop.last_failure();
  sysop.type(" ");
  ASSERT_TRUE(bo->wait_for("Top: Bo", 10000)) << bo->failure();
  ASSERT_TRUE(sysop.wait_for("Top: Bo", 10000)) << sysop.last_failure();
  sysop.type("hi there");
  EXPECT_TRUE(bo->wait_for("hi there")) << bo->failure();
  bo->type("hello sysop");
  EXPECT_TRUE(sysop.wait_for("hello sysop")) << sysop.last_failure();
  EXPECT_FALSE(anna->screen().contains("Top:")) << anna->failure();
  // A second chat with the same node is refused while this one runs.
  Outcome second = run(dir, {"chat", "2"});
  EXPECT_EQ(second.code, 1);
  EXPECT_NE(second.output.find("in a chat with the sysop already"), std::string::npos) << second.output;
  // Escape ends the chat; Ctrl-] leaves the view.
  sysop.type("\x1b");
  EXPECT_TRUE(bo->wait_for("Gleckles:", 10000)) << bo->failure();
  sysop.type("\x1d");
  EXPECT_EQ(sysop.wait_exit(10000), 0);
  EXPECT_TRUE(server->wait_output("The sysop opens a chat with Bo"));
}

TEST_F(SysopView, KickEndsTheCallThroughTheGamesHangUp) {
  auto before = game_fixture::read_agent(dir, "Anna");
  ASSERT_TRUE(before);
  const size_t drawn = anna->received().size();
  anna->type("6");
  ASSERT_TRUE(anna->wait_bytes(drawn)) << anna->failure();  // the step is drawn
  Outcome kick = run(dir, {"kick", "1"});
  ASSERT_EQ(kick.code, 0) << kick.output;
  EXPECT_TRUE(anna->wait_for("The sysop has ended this call")) << anna->failure();
  EXPECT_TRUE(anna->wait_closed(20000));
  ASSERT_TRUE(server->wait_output("node 1: free; the game of Anna ended with errorlevel", 20000)) << server->output();
  auto after = game_fixture::read_agent(dir, "Anna");
  ASSERT_TRUE(after);
  EXPECT_NE(after->num("p_position"), before->num("p_position"));  // the step is saved
  Outcome who = run(dir, {"who"});
  EXPECT_EQ(who.output.find("Anna"), std::string::npos) << who.output;
  EXPECT_NE(who.output.find("Bo"), std::string::npos) << who.output;
}

TEST(SysopCommands, WrongRequestsAreRefusedWithTheReason) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* words;
  } before_start[] = {
      {{"who"}, 1, "no `xybor serve` answers in"},
  };
  for (const Case& c : before_start) {
    Outcome r = run(dir, c.args);
    EXPECT_EQ(r.code, c.code) << r.output;
    EXPECT_NE(r.output.find(c.words), std::string::npos) << r.output;
  }
  Server server(dir, {"WebPort Off", "SSHPort Off"});
  ASSERT_TRUE(server.ok()) << server.error();
  Case cases[] = {
      {{"kick", "9"}, 1, "nobody plays on node 9"},
      {{"kick", "x"}, 2, "usage: xybor who"},
      {{"chat", "9"}, 1, "nobody plays on node 9"},
      {{"say"}, 2, "usage: xybor who"},
      {{"who", "-C", "/nonexistent/dir"}, 1, "cannot enter the game directory /nonexistent/dir"},
      {{"who", "extra"}, 2, "usage"},
  };
  for (const Case& c : cases) {
    Outcome r = run(dir, c.args);
    EXPECT_EQ(r.code, c.code) << c.args[0] << ": " << r.output;
    EXPECT_NE(r.output.find(c.words), std::string::npos) << c.args[0] << ": " << r.output;
  }
  // A second server of the game directory runs without the socket, which
  // stays the first one's.
  Server second(dir, {"WebPort Off", "SSHPort Off"});
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_TRUE(second.wait_output("belongs to another xybor serve (of a host of this name); this one takes no sysop "
                                 "commands"))
      << second.output();
  EXPECT_EQ(second.stop(), 0);
  Outcome who = run(dir, {"who"});
  EXPECT_EQ(who.code, 0) << who.output;
  EXPECT_EQ(server.stop(), 0);
  // A socket left behind by a server that was killed is taken over.
  auto killed = std::make_unique<Server>(dir, std::vector<std::string>{"WebPort Off", "SSHPort Off"});
  ASSERT_TRUE(killed->ok()) << killed->error();
  killed.reset();  // SIGKILL
  struct stat st {};
  EXPECT_EQ(stat(dir.file(serve::control_socket_name()).c_str(), &st), 0);
  EXPECT_EQ(run(dir, {"who"}).code, 1);
  Server third(dir, {"WebPort Off", "SSHPort Off"});
  ASSERT_TRUE(third.ok()) << third.error();
  EXPECT_EQ(run(dir, {"who"}).code, 0);
  EXPECT_EQ(third.stop(), 0);
}

}  // namespace
