// What callers' terminals show and tell: the game opens on a screen of its
// own (nothing of the login left), the board's name heads the login, a
// window smaller than the game's is told so and waited for, and a new window
// size reaches the game, which draws the whole screen again.
#include <gtest/gtest.h>

#include "tests/serve/serve_fixture.h"

namespace {

using game_fixture::GameDir;
using serve_fixture::NetCaller;
using serve_fixture::Server;

// Words of the login dialogue; none may show once the game has begun.
const char* const kLoginWords[] = {"Name:", "Password", "Log in with", "NEW opens", "once more", "X Y B O R",
                                   "Dark Nexus"};

void expect_no_login_text(const NetCaller& caller, const char* when) {
  for (const char* w : kLoginWords)
    EXPECT_FALSE(caller.screen().contains(w)) << "\"" << w << "\" still shows " << when << "\n" << caller.failure();
}

struct Transport {
  const char* name;
  NetCaller::Kind kind;
};

class CleanStart : public testing::TestWithParam<Transport> {};

// A new caller opens an account and meets the game: the first screen of
// the game and the first map show the game's text only.
TEST_P(CleanStart, TheGameOpensOnAScreenOfItsOwn) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  Server server(dir, {"SystemName The Dark Nexus"});
  ASSERT_TRUE(server.ok()) << server.error();
  std::unique_ptr<NetCaller> anna;
  if (GetParam().kind == NetCaller::Kind::ssh)
    anna = std::make_unique<NetCaller>(server.port("SSH"), "new", "anything");
  else
    anna = std::make_unique<NetCaller>(server.port(GetParam().kind == NetCaller::Kind::telnet ? "telnet" : "web"),
                                       GetParam().kind);
  ASSERT_TRUE(anna->connected());
  ASSERT_TRUE(anna->wait_for("Name (2 to 12") || anna->wait_for("Name:")) << anna->failure();
  EXPECT_TRUE(anna->screen().contains("The Dark Nexus")) << anna->failure();
  if (GetParam().kind != NetCaller::Kind::ssh) {
    // The dialogue says what the account's name is and what the alias is.
    EXPECT_TRUE(anna->screen().contains("account's name and password")) << anna->failure();
    EXPECT_TRUE(anna->screen().contains("alias of its own")) << anna->failure();
    anna->type("new\r");
    ASSERT_TRUE(anna->wait_for("Name (2 to 12")) << anna->failure();
  }
  EXPECT_TRUE(anna->screen().contains("your agent's alias")) << anna->failure();
  anna->type("Anna\r");
  ASSERT_TRUE(anna->wait_for("Password (6")) << anna->failure();
  anna->type("secret99\r");
  ASSERT_TRUE(anna->wait_for("once more")) << anna->failure();
  size_t before_game = anna->received().size();
  anna->type("secret99\r");
  ASSERT_TRUE(anna->wait_for("Any Key", 10000)) << anna->failure();
  // The screen was reset to the PC's colours and cleared before the game's
  // first text.
  std::string game = anna->received().substr(before_game);
  size_t reset = game.find("\x1b[0m\x1b[2J");
  ASSERT_NE(reset, std::string::npos);
  EXPECT_LT(reset, game.find("Dr. Xybor"));
  expect_no_login_text(*anna, "on the game's first screen");
  ASSERT_TRUE(serve_fixture::new_agent(*anna, "Zapper")) << anna->failure();
  expect_no_login_text(*anna, "on the first map");
  EXPECT_TRUE(anna->screen().contains("Zapper")) << anna->failure();
}

INSTANTIATE_TEST_SUITE_P(Transports, CleanStart,
                         testing::Values(Transport{"telnet", NetCaller::Kind::telnet},
                                         Transport{"web", NetCaller::Kind::websocket},
                                         Transport{"ssh", NetCaller::Kind::ssh}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first map of a new agent Zapper on an 80 x 24 terminal.
std::string reference_map() {
  GameDir dir;
  Server server(dir, {"WebPort Off", "SSHPort Off"});
  NetCaller bo(server.port("telnet"));
  if (!serve_fixture::open_account(bo, "Anna", "secret99") || !serve_fixture::new_agent(bo, "Zapper")) return "";
  if (!bo.wait_for("[Q]uit")) return "";  // the menu line, drawn last
  return bo.screen().text();
}

struct SmallWindow {
  const char* name;
  bool ssh;
  int cols, rows;
  bool enter;  // the caller goes on in the small window
};

class WindowSize : public testing::TestWithParam<SmallWindow> {};

// A window smaller than 80 x 24 gets the line that says so; the game waits
// until the window is larger (then draws whole) or Enter is pressed.
TEST_P(WindowSize, SmallWindowIsToldAndWaitedFor) {
  const SmallWindow& w = GetParam();
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  serve_fixture::add_account(dir, "Anna", "secret99");
  Server server(dir, {"WebPort Off"});
  ASSERT_TRUE(server.ok()) << server.error();
  std::unique_ptr<NetCaller> anna;
  if (w.ssh) {
    anna = std::make_unique<NetCaller>(server.port("SSH"), "Anna", "secret99", w.cols, w.rows);
  } else {
    anna = std::make_unique<NetCaller>(server.port("telnet"));
    // The client agrees to the window size and names its terminal.
    static const char kTtype[] = "\xff\xfb\x18\xff\xfa\x18\x00" "BBS-TERM\xff\xf0";
    anna->send_raw(std::string(kTtype, sizeof kTtype - 1));
    anna->window(w.cols, w.rows);
    ASSERT_TRUE(anna->wait_for("Name:")) << anna->failure();
    anna->type("Anna\r");
    ASSERT_TRUE(anna->wait_for("Password:")) << anna->failure();
    anna->type("secret99\r");
  }
  std::string line = "This game needs a window of 80 x 24; this one is " + std::to_string(w.cols) + " x " +
                     std::to_string(w.rows) + ".";
  ASSERT_TRUE(anna->wait_for(line, 10000)) << anna->failure();
  EXPECT_TRUE(anna->screen().contains("Make it larger, or press Enter")) << anna->failure();
  EXPECT_FALSE(anna->screen().contains("Dr. Xybor")) << anna->failure();
  EXPECT_TRUE(server.wait_output(w.ssh ? "Terminal: ansi" : "Terminal: BBS-TERM")) << server.output();
  std::string logged = "The caller's window is " + std::to_string(w.cols) + " x " + std::to_string(w.rows);
  EXPECT_NE(serve_fixture::read_file(dir.file("DOOR.LOG")).find(logged), std::string::npos);
  // Keys other than Enter do not end the wait.
  anna->type("x ");
  anna->wait_quiet(300);
  EXPECT_FALSE(anna->screen().contains("Any Key")) << anna->failure();
  if (w.enter) {
    anna->type("\r");
    ASSERT_TRUE(anna->wait_for("Any Key", 10000)) << anna->failure();
    return;
  }
  anna->window(80, 24);
  ASSERT_TRUE(anna->wait_for("Any Key", 10000)) << anna->failure();
  EXPECT_FALSE(anna->screen().contains("This game needs")) << anna->failure();
  ASSERT_TRUE(serve_fixture::new_agent(*anna, "Zapper")) << anna->failure();
  ASSERT_TRUE(anna->wait_for("[Q]uit")) << anna->failure();
  std::string map = anna->screen().text();
  EXPECT_EQ(map, reference_map());
  // A later change of size (larger still) draws the whole screen again.
  anna->wipe_screen();
  anna->window(100, 30);
  anna->wait_screen([&](const harness::Screen& s) { return s.text() == map; });
  EXPECT_EQ(anna->screen().text(), map) << anna->failure();
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowSize,
                         testing::Values(SmallWindow{"Telnet60x20", false, 60, 20, false},
                                         SmallWindow{"Ssh70x22", true, 70, 22, false},
                                         SmallWindow{"Telnet60x20Enter", false, 60, 20, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
