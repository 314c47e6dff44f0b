/*
 * Runs small demo programs under PtyProgram and checks what the harness reports: decoded cells,
 * raw bytes, exit codes, failure texts and the clean-up of the child process. A typical test
 * starts the demo in one mode, waits for a marker word so that the earlier output is already on
 * the screen, and then reads the screen. The wait has to come first, because program and test run
 * side by side and the screen fills only as output is read. Most waits stream last_failure() into
 * the assertion, so a failed run shows the screen as it stood.
 */
#include "tests/harness/pty_program.h"
#include "tests/harness/keys.h"
#include "tests/fixture/temp_dir.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace harness {
namespace {

// HARNESS_DEMO is a macro holding the demo's path, which the build has to define. The first
// argument picks the demo's mode; the other options keep their defaults, so a test changes them
// before it constructs PtyProgram.
ProgramOptions demo(std::vector<std::string> args) {
  ProgramOptions o;
  o.path = HARNESS_DEMO;
  o.args = std::move(args);
  return o;
}

using fixture::TempDir;

// Covers the default decoding, CP437 with ANSI sequences, from one prepared screen.
TEST(PtyProgram, ReadsBackAColouredScreenOfPicturesCellByCell) {
  PtyProgram p(demo({"screen"}));
  ASSERT_TRUE(p.wait_for("ready")) << p.last_failure();
  const Screen& s = p.screen();

  EXPECT_EQ(s.row_text(1), "harness demo");
  EXPECT_EQ(s.cell(1, 1).attribute(), 0x07);
  for (int c = 0; c < 16; ++c) {
    const Cell cell = s.cell(3, c + 1);
    EXPECT_EQ(cell.ch, U'█') << "colour " << c;
    EXPECT_EQ(cell.fg, c) << "colour " << c;
    // The background runs one colour ahead of the foreground and wraps at 8: colour 6 stands on 7,
    // colour 7 on 0, colour 15 on 0 again. A mix-up of foreground and background therefore shows.
    EXPECT_EQ(cell.bg, (c + 1) & 7) << "colour " << c;
  }
  EXPECT_EQ(s.row_text(3), "████████████████");
  EXPECT_EQ(s.row_text(5), "☺☻♥♦♣♠♂♀♫☼►◄↕‼¶§▬↨↑↓→∟↔▲▼");
  EXPECT_EQ(s.row_text(6),
            "⌂ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬");
  EXPECT_EQ(s.row_text(7), "╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0");  // 0xFF last, a blank to the eye
  for (int col = 1; col <= 5; ++col) {
    // Blink, blue background and yellow: 128 + 16 + 14 = 0x9E. Column 6 below is back at 0x07, so
    // the attribute must end with the text.
    EXPECT_EQ(s.cell(8, col).attribute(), 0x80 | 0x10 | 14) << "col " << col;
  }
  EXPECT_EQ(s.cell(8, 6).attribute(), 0x07);
  EXPECT_EQ(s.row_text(9), std::string(9, 'x'));
  EXPECT_EQ(s.cell(9, 9).bg, 0);
  // The nine letters keep their black background while columns 10 to 80 are red, so the colour has
  // to reach the row's end without any glyph being drawn there.
  EXPECT_EQ(s.cell(9, 10).bg, 4);
  EXPECT_EQ(s.cell(9, 80).bg, 4);
  EXPECT_EQ(s.cell(10, 15).ch, U'R');
  EXPECT_EQ(s.cell(12, 16).ch, U'D');
  EXPECT_EQ(s.cell(12, 7).ch, U'L');
  EXPECT_EQ(s.cell(11, 8).ch, U'U');
  EXPECT_EQ(s.cursor_row(), 20);
  // Five letters of "ready" starting in column 1 leave the cursor in column 6.
  EXPECT_EQ(s.cursor_col(), 6);
  EXPECT_NE(p.output().find("\xdb"), std::string::npos);  // raw bytes as sent
  EXPECT_EQ(p.wait_exit(), 0) << p.last_failure();
}

TEST(PtyProgram, DecodesAvatarOutput) {
  ProgramOptions o = demo({"avatar"});
  // The decoder is chosen by this option before the start, not recognised from the stream.
  o.avatar = true;
  PtyProgram p(o);
  ASSERT_TRUE(p.wait_for("ready")) << p.last_failure();
  const Screen& s = p.screen();
  EXPECT_EQ(s.row_text(1), "cyan");
  EXPECT_EQ(s.cell(1, 1).attribute(), 0x03);
  EXPECT_EQ(s.row_text(3), "    yellow on blue");
  EXPECT_EQ(s.cell(3, 5).attribute(), 0x1E);
  EXPECT_EQ(s.row_text(4), "██████████blink");
  EXPECT_EQ(s.cell(4, 10).attribute(), 0x1E);
  // 0x8C is 128 for blink plus 12, bright red on black; the ten blocks before it end in column 10
  // with yellow on blue, 0x1E.
  EXPECT_EQ(s.cell(4, 11).attribute(), 0x8C);
  EXPECT_EQ(s.row_text(5), "abc");
  EXPECT_EQ(s.cell(5, 3).bg, 0);
  EXPECT_EQ(s.cell(5, 4).bg, 4);
  EXPECT_EQ(s.cell(5, 80).bg, 4);
  EXPECT_EQ(s.cell(5, 4).ch, U' ');
  EXPECT_EQ(s.cell(9, 10).ch, U'U');
  EXPECT_EQ(s.cell(11, 11).ch, U'D');
  EXPECT_EQ(s.cell(11, 13).ch, U'R');
  EXPECT_EQ(s.cell(11, 13).attribute(), 0x07);
  // ANSI sequences still work in AVATAR mode; 0x0A is bright green.
  EXPECT_EQ(s.row_text(7), "ansi too");
  EXPECT_EQ(s.cell(7, 1).attribute(), 0x0A);
}

TEST(PtyProgram, DecodesUtf8Output) {
  ProgramOptions o = demo({"utf8"});
  o.utf8 = true;
  PtyProgram p(o);
  ASSERT_TRUE(p.wait_for("plain")) << p.last_failure();
  EXPECT_EQ(p.screen().row_text(1), "☺ café █");
  // Columns count characters, not bytes: é and the symbols take several bytes in UTF-8, yet the
  // block is the eighth cell.
  EXPECT_EQ(p.screen().cell(1, 8).fg, 12);
}

TEST(PtyProgram, ABurstOfOutputArrivesWhole) {
  // Far more than the terminal holds at once: the program blocks until the
  // harness reads, and no byte may be lost on the way.
  PtyProgram p(demo({"burst", "3000"}));
  ASSERT_TRUE(p.wait_for("end")) << p.last_failure();
  const std::string& out = p.output();
  // One block byte per line, so a lost or doubled piece of output changes the count even where the
  // final screen looks right.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\xdb'), 3000);
  EXPECT_TRUE(out.starts_with("\x1b[0;34;44mline 1\xdb")) << out.substr(0, 40);
  const Screen& s = p.screen();
  for (int row = 1; row <= 23; ++row) {
    const int line = 3000 - 23 + row;
    EXPECT_EQ(s.row_text(row), "line " + std::to_string(line) + "█");
    EXPECT_EQ(s.cell(row, 1).fg, line % 16) << "line " << line;
    EXPECT_EQ(s.cell(row, 1).bg, line % 8) << "line " << line;
  }
  EXPECT_EQ(p.wait_exit(), 0);
}

TEST(PtyProgram, TypedKeysReachTheProgram) {
  PtyProgram p(demo({"echo"}));
  ASSERT_TRUE(p.wait_for("echo ready")) << p.last_failure();
  p.type("hello");
  ASSERT_TRUE(p.wait_for("hello")) << p.last_failure();
  // The letters are on the screen before Enter is typed, but the program has not answered yet;
  // "got" must come only after the line is ended.
  EXPECT_FALSE(p.screen().contains("got"));
  p.type(keys::enter);
  ASSERT_TRUE(p.wait_for("got hello")) << p.last_failure();
  EXPECT_TRUE(p.running());
  p.type("quit\r");
  EXPECT_EQ(p.wait_exit(), 3) << p.last_failure();
  EXPECT_FALSE(p.running());
  EXPECT_TRUE(p.screen().contains("got quit"));
}

TEST(PtyProgram, ExitCodes) {
  struct Case {
    std::vector<std::string> args;
    int code;
  };
  const std::vector<Case> cases = {
      {{"exit", "0"}, 0},
      {{"exit", "10"}, 10},
      {{"signal", "15"}, 128 + SIGTERM},
      {{"signal", "9"}, 128 + SIGKILL},
  };
  for (const Case& c : cases) {
    PtyProgram p(demo(c.args));
    EXPECT_EQ(p.wait_exit(), c.code) << c.args[0] << " " << c.args[1] << "\n" << p.last_failure();
    // A child can be reaped only once, so the second call has to answer from the kept status. The
    // signal cases give 128 + 15 = 143 and 128 + 9 = 137.
    EXPECT_EQ(p.wait_exit(), c.code) << "asked again";
  }
  PtyProgram p(demo({"exit", "4"}));
  EXPECT_EQ(p.wait_exit(), 4);
  EXPECT_TRUE(p.screen().contains("bye"));  // what it wrote before ending is there
}

TEST(PtyProgram, HangUpIsSeenByTheProgram) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  // The pipe carries the demo's report, since its terminal is gone by the time it has something to
  // tell. The descriptor number goes in as text and stays valid because keep_fds passes it on
  // unchanged.
  ProgramOptions o = demo({"hangup", std::to_string(report[1])});
  o.keep_fds = {report[1]};
  PtyProgram p(o);
  // Only after the constructor, when the child has its own copy. With this end left open, the read
  // below would block for good if the child ended without a report.
  close(report[1]);
  ASSERT_TRUE(p.wait_for("waiting")) << p.last_failure();
  p.hang_up();
  // Waiting for the end first means the whole report is in the pipe before the single read.
  EXPECT_EQ(p.wait_exit(), 0) << p.last_failure();
  char buf[128] = {};
  // One byte less than the zeroed buffer, so the text stays terminated.
  const ssize_t n = read(report[0], buf, sizeof buf - 1);
  close(report[0]);
  ASSERT_GT(n, 0);
  // Linux ends a read on a hung-up terminal with EIO; end of file would do too.
  EXPECT_TRUE(std::string(buf) == "sighup=yes read=Input/output error\n" ||
              std::string(buf) == "sighup=yes read=eof\n")
      << buf;
  EXPECT_TRUE(p.screen().contains("waiting"));  // the screen stays

  p.type("x");
  EXPECT_NE(p.last_failure().find("hung up"), std::string::npos);
}

TEST(PtyProgram, TimeoutTellsWhatTheScreenShowed) {
  PtyProgram p(demo({"sleep"}));
  ASSERT_TRUE(p.wait_for("sleeping")) << p.last_failure();
  EXPECT_EQ(p.last_failure(), "");
  EXPECT_FALSE(p.wait_for("never shown", 200));
  // A reference into p, so its text is checked before wait_exit() below records another failure.
  const std::string& message = p.last_failure();
  EXPECT_NE(message.find("timed out after 200 ms waiting for \"never shown\""), std::string::npos)
      << message;
  EXPECT_NE(message.find("\n 1|sleeping\n"), std::string::npos) << message;
  EXPECT_NE(message.find("\n24|\n"), std::string::npos) << message;
  // A cooked terminal turns LF into CR LF on output, so a CR LF from the program arrives as CR CR
  // LF.
  EXPECT_NE(message.find("last bytes received: \"sleeping\\x0d\\x0d\\x0a\""), std::string::npos)
      << message;

  EXPECT_EQ(p.wait_exit(100), -1);
  EXPECT_NE(p.last_failure().find("still runs after 100 ms"), std::string::npos);
  EXPECT_NE(p.last_failure().find(" 1|sleeping"), std::string::npos);
}

TEST(PtyProgram, WaitEndsWhenTheProgramEndsWithoutTheText) {
  PtyProgram p(demo({"exit", "0"}));
  // The long timeout is not meant to run out: the closed terminal must end the wait, and the
  // message tells the two apart.
  EXPECT_FALSE(p.wait_for("never shown", 20000));
  EXPECT_NE(p.last_failure().find("terminal closed before \"never shown\""), std::string::npos)
      << p.last_failure();
  EXPECT_NE(p.last_failure().find(" 1|bye"), std::string::npos) << p.last_failure();
}

TEST(PtyProgram, WaitQuiet) {
  // The pauses asked for are far longer than the programs' own gaps (20 and
  // 10 ms), so a busy machine does not make either program look quiet.
  PtyProgram ticks(demo({"ticks", "5"}));
  EXPECT_TRUE(ticks.wait_quiet(400, 10000)) << ticks.last_failure();
  EXPECT_TRUE(ticks.screen().contains("tick 5")) << ticks.screen().dump();
  EXPECT_TRUE(ticks.screen().contains("done")) << ticks.screen().dump();

  PtyProgram flood(demo({"flood"}));
  EXPECT_FALSE(flood.wait_quiet(400, 1200));
  EXPECT_NE(flood.last_failure().find("never paused for 400 ms within 1200 ms"), std::string::npos)
      << flood.last_failure();
  EXPECT_NE(flood.last_failure().find("|flood "), std::string::npos);

  PtyProgram ended(demo({"exit", "0"}));
  ASSERT_EQ(ended.wait_exit(), 0);
  // The quiet time is longer than the timeout, so true is possible only if a closed terminal ends
  // the wait at once.
  EXPECT_TRUE(ended.wait_quiet(400, 100));  // nothing more can come
}

TEST(PtyProgram, EnvironmentDirectoryWindowAndDescriptors) {
  TempDir dir;
  const int stray = open("/dev/null", O_RDONLY);  // not close-on-exec: must not leak
  const int kept = open("/dev/null", O_RDONLY);
  ASSERT_GE(stray, 0);
  ASSERT_GE(kept, 0);
  ProgramOptions o = demo({"env", "XYBOR_HARNESS"});
  o.env = {"XYBOR_HARNESS=on"};
  o.cwd = dir.path();
  o.keep_fds = {kept};
  PtyProgram p(o);
  ASSERT_TRUE(p.wait_for("end")) << p.last_failure();
  EXPECT_TRUE(p.screen().contains("XYBOR_HARNESS=on")) << p.screen().dump();
  // The program sees its directory with symbolic links resolved, so the temporary path is resolved
  // too before comparing.
  EXPECT_TRUE(p.screen().contains("cwd=" + std::filesystem::canonical(dir.path()).string()))
      << p.screen().dump();
  EXPECT_TRUE(p.screen().contains("size=80x24")) << p.screen().dump();
  // The whole row is compared, so the stray descriptor or any other extra one in the list fails
  // the test.
  EXPECT_EQ(p.screen().row_text(4), "fds=" + std::to_string(kept) + ",") << p.screen().dump();
  close(stray);
  close(kept);
}

TEST(PtyProgram, EnvironmentChanges) {
  // Set in the test's own process, to be inherited by the demo; the cases then keep, replace or
  // remove it.
  ASSERT_EQ(setenv("XYBOR_HARNESS_PARENT", "from parent", 1), 0);
  struct Case {
    std::vector<std::string> env;
    std::string name;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {{}, "TERM", "TERM=ansi"},
      {{"TERM=vt100"}, "TERM", "TERM=vt100"},
      {{}, "XYBOR_HARNESS_PARENT", "XYBOR_HARNESS_PARENT=from parent"},
      {{"XYBOR_HARNESS_PARENT=replaced"}, "XYBOR_HARNESS_PARENT", "XYBOR_HARNESS_PARENT=replaced"},
      {{"XYBOR_HARNESS_PARENT"}, "XYBOR_HARNESS_PARENT", "XYBOR_HARNESS_PARENT unset"},
  };
  for (const Case& c : cases) {
    ProgramOptions o = demo({"env", c.name});
    o.env = c.env;
    PtyProgram p(o);
    // EXPECT rather than ASSERT, which would return from the test and skip the remaining cases and
    // the unsetenv() below.
    EXPECT_TRUE(p.wait_for("end")) << p.last_failure();
    EXPECT_EQ(p.screen().row_text(1), c.shown);
  }
  unsetenv("XYBOR_HARNESS_PARENT");
}

TEST(PtyProgram, QueriesAreAnsweredAsATerminalDoes) {
  PtyProgram p(demo({"query"}));
  ASSERT_TRUE(p.wait_for("reply")) << p.last_failure();
  // The answer for a cursor at row 5, column 7. The test sends no reply itself; the harness does
  // so by default.
  EXPECT_EQ(p.screen().row_text(1), "reply [5;7R");
}

TEST(PtyProgram, AProgramThatCannotStartIsAnError) {
  TempDir dir;
  const std::string missing = dir.path().string() + "/no-such-program";
  try {
    ProgramOptions o;
    o.path = missing;
    PtyProgram p(o);
    // Reached only when the constructor did not throw; FAIL() records the failure and returns, it
    // throws nothing.
    FAIL() << "started " << missing;
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "cannot start " + missing + ": No such file or directory");
  }
  try {
    ProgramOptions o = demo({"exit", "0"});
    // The program path is good here, so the directory is the only thing that can stop the start.
    o.cwd = dir.path().string() + "/no-such-dir";
    PtyProgram p(o);
    FAIL() << "started in " << o.cwd;
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("cannot enter " + dir.path().string() + "/no-such-dir"),
              std::string::npos)
        << e.what();
  }
}

TEST(PtyProgram, EndingTheTestEndsAndReapsTheProgram) {
  // Declared outside the block, so the number outlives p, whose destructor runs at the closing
  // brace.
  int pid;
  {
    PtyProgram p(demo({"sleep"}));
    ASSERT_TRUE(p.wait_for("sleeping")) << p.last_failure();
    pid = p.pid();
    ASSERT_GT(pid, 0);
  }
  errno = 0;
  // A child still running would give 0 and an unreaped one its pid; -1 with ECHILD means there is
  // no such child left.
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);  // already reaped: no zombie
  EXPECT_EQ(errno, ECHILD);
  EXPECT_EQ(kill(pid, 0), -1);
}

}  // namespace
}  // namespace harness
