// The sysop's split-screen chat in the real program: the caller on a
// DOOR32 socket types in the top window, the sysop on the local console in
// the bottom one.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>

#include "tests/fixture/game_dir.h"
#include "tests/fixture/temp_dir.h"
#include "tests/harness/keys.h"
#include "tests/harness/pty_program.h"

namespace {

using game_fixture::GameDir;
using game_fixture::SocketCaller;

// A known agent in the center's lobby, on a socket, with the sysop at the
// console; "C" opens the chat and passes its notice.
class ChatCall {
 public:
  // `env` is added to the door's environment.
  explicit ChatCall(std::vector<std::string> env = {}) {
    if (!dir.ok()) return;
    // The sysop watches in the terminal the door runs in.
    dir.config({"SysopName Sam Sysop", "SysopConsole /dev/tty"});
    game_fixture::add_agent(dir, "Di Socket", "Sockets");
    std::string drop = dir.door32_sys("Di Socket", 3, caller.door_fd());
    auto options = game_fixture::door_play(dir, drop, 3);
    options.keep_fds = {caller.door_fd()};
    for (auto& e : env) options.env.push_back(std::move(e));
    console = std::make_unique<harness::PtyProgram>(options);
    caller.follow(*console);
  }

  // From the opening screen to the chat's two windows.
  bool open_chat() {
    for (int i = 0; i < 10 && !caller.screen().contains("Gleckles:"); ++i) {
      caller.wait_reply();
      if (game_fixture::login_pause(caller.screen())) caller.type(" ");
    }
    if (!caller.wait_for("Gleckles:")) return false;
    caller.wait_reply();
    caller.type("C");
    if (!caller.wait_for("THIS FUNCTION DOES NOT PAGE THE SYSOP!")) return false;
    caller.type(" ");
    if (!caller.wait_for("Escape to Exit")) return false;
    caller.wait_reply();
    return true;
  }

  // Types as the caller and waits until the screen stands.
  void from_caller(const std::string& keys) {
    caller.type(keys);
    caller.wait_reply();
  }
  // The door has taken the sysop's keys, then what it sent the caller has come.
  void from_sysop(const std::string& keys) {
    console->type(keys);
    console->wait_reply();
    caller.wait_reply();
  }
  std::string row(int r) const { return caller.screen().row_text(r); }
  harness::Cell cell(int r, int c) const { return caller.screen().cell(r, c); }

  GameDir dir;
  SocketCaller caller;
  std::unique_ptr<harness::PtyProgram> console;
};

TEST(SplitChat, EachSideTypesInItsOwnWindowAndColourAndContinuesWhereItLeftOff) {
  ChatCall call;
  ASSERT_TRUE(call.dir.ok()) << call.dir.error();
  ASSERT_TRUE(call.open_chat()) << call.caller.failure();
  std::string divider = call.row(12);
  EXPECT_NE(divider.find("Top: Di Socket"), std::string::npos) << divider;
  EXPECT_NE(divider.find("Bottom: Sam Sysop"), std::string::npos) << divider;
  call.from_caller("hello");
  call.from_sysop("hi there");
  call.from_caller(" again");
  call.from_sysop("!");
  EXPECT_EQ(call.row(1), "hello again") << call.caller.failure();
  EXPECT_EQ(call.row(13), "hi there!") << call.caller.failure();
  EXPECT_EQ(call.cell(1, 1).attribute(), 0x0B);
  EXPECT_EQ(call.cell(13, 1).attribute(), 0x0C);
  // Backspace at column 1 does nothing; after a blank it takes the blank.
  call.from_sysop("\r");
  call.from_sysop(harness::keys::backspace);
  call.from_sysop("ab \bc");
  EXPECT_EQ(call.row(14), "abc") << call.caller.failure();
  call.from_caller(harness::keys::escape);
  ASSERT_TRUE(call.caller.wait_for("Gleckles:")) << call.caller.failure();
}

TEST(SplitChat, AWordReachingTheWrapColumnMovesToTheNextLineAndAWindowWideWordBreaks) {
  ChatCall call;
  ASSERT_TRUE(call.dir.ok()) << call.dir.error();
  ASSERT_TRUE(call.open_chat()) << call.caller.failure();
  // 68 letters and a blank, then a 10-letter word: its tenth letter would
  // stand in column 79.
  call.from_caller(std::string(68, 'x') + " abcdefghij");
  EXPECT_EQ(call.row(1), std::string(68, 'x')) << call.caller.failure();
  EXPECT_EQ(call.row(2), "abcdefghij") << call.caller.failure();
  call.from_caller("k");
  EXPECT_EQ(call.row(2), "abcdefghijk");
  // A word of 78 letters fills the line; the 79th letter starts the next.
  call.from_caller("\r" + std::string(78, 'w') + "yz");
  EXPECT_EQ(call.row(3), std::string(78, 'w')) << call.caller.failure();
  EXPECT_EQ(call.row(4), "yz") << call.caller.failure();
  call.from_caller(harness::keys::escape);
}

TEST(SplitChat, TheTwelfthLineScrollsTheWindowByTwoAndTheSysopsHotKeyComesBack) {
  ChatCall call;
  ASSERT_TRUE(call.dir.ok()) << call.dir.error();
  ASSERT_TRUE(call.open_chat()) << call.caller.failure();
  for (int line = 1; line <= 11; ++line) call.from_caller("line " + std::to_string(line) + "\r");
  // Eleven lines fill rows 1 to 11; the Enter of the eleventh scrolled:
  // rows 1 to 9 hold lines 3 to 11 and the cursor stands on row 10.
  EXPECT_EQ(call.row(1), "line 3") << call.caller.failure();
  EXPECT_EQ(call.row(9), "line 11") << call.caller.failure();
  call.from_caller("line 12");
  EXPECT_EQ(call.row(10), "line 12") << call.caller.failure();
  EXPECT_EQ(call.row(11), "");
  EXPECT_NE(call.row(12).find("Escape to Exit"), std::string::npos) << "the divider stays";
  // The sysop ends it; the chat key of the console opens it again.
  call.from_sysop(harness::keys::escape);
  ASSERT_TRUE(call.caller.wait_for("Gleckles:")) << call.caller.failure();
  call.caller.wait_reply();
  call.from_sysop("\x14");  // Ctrl-T, the sysop's chat key
  EXPECT_TRUE(call.caller.wait_for("THIS FUNCTION DOES NOT PAGE THE SYSOP!")) << call.caller.failure();
}

// The sysop's shell from the chat: the caller sees the shell's window with
// its two lines while the shell runs, and the chat as it was once it ends.
TEST(SplitChat, TheSysopsShellWindowReachesTheCallerWhileTheShellRuns) {
  fixture::TempDir scripts("shell");
  const std::string shell = scripts.file("shell.sh");
  const std::string done = scripts.file("done");
  // The shell stays until the test lets it end.
  scripts.write("shell.sh", "#!/bin/sh\nwhile [ ! -e '" + done + "' ]; do sleep 0.05; done\n");
  chmod(shell.c_str(), 0755);
  ChatCall call({"SHELL=" + shell});
  ASSERT_TRUE(call.dir.ok()) << call.dir.error();
  ASSERT_TRUE(call.open_chat()) << call.caller.failure();
  call.from_caller("hello");
  call.console->type("\x1a");  // Ctrl-Z, the sysop's shell key
  ASSERT_TRUE(call.caller.wait_for("The sysop stepped out to a shell.")) << call.caller.failure();
  call.caller.wait_reply();
  EXPECT_NE(call.row(9).find("DOS Shell"), std::string::npos) << call.caller.failure();
  EXPECT_EQ(call.cell(9, 17).ch, U'┌') << call.caller.failure();
  EXPECT_EQ(call.cell(15, 63).ch, U'┘') << call.caller.failure();
  EXPECT_NE(call.row(13).find("Hold on: the chat goes on in a moment."), std::string::npos) << call.caller.failure();
  EXPECT_EQ(call.cell(11, 26).attribute(), 0x1B) << call.caller.failure();
  std::ofstream(done).put('\n');
  // The window goes; what it covered is back, and the chat goes on.
  ASSERT_TRUE(call.caller.wait_for("Escape to Exit")) << call.caller.failure();
  call.caller.wait_reply();
  EXPECT_FALSE(call.caller.screen().contains("DOS Shell")) << call.caller.failure();
  EXPECT_EQ(call.row(1), "hello") << call.caller.failure();
  call.from_caller(" again");
  EXPECT_EQ(call.row(1), "hello again") << call.caller.failure();
  call.from_caller(harness::keys::escape);
}

}  // namespace
