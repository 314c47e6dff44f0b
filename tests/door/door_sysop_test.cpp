// The caller on a serial line and the sysop at the console: door_probe runs
// under the harness's pseudo-terminal (the sysop's console, named by
// SysopConsole) while a second pseudo-terminal opened here stands in for the
// modem port, named by SerialPort in the configuration. The test holds the
// modem's side of it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "tests/fixture/drop_lines.h"
#include "tests/door/held_terminal.h"
#include "tests/fixture/temp_dir.h"
#include "tests/harness/pty_program.h"
#include "tests/harness/screen.h"

namespace {

using fixture::TempDir;

using door_test::door_sys;

using harness::ProgramOptions;
using harness::PtyProgram;
using Modem = door_test::HeldTerminal;

struct Door {
  TempDir dir;
  Modem modem;
  std::unique_ptr<PtyProgram> program;

  explicit Door(std::vector<std::string> env = {}, const std::string& scenario = "echo") {
    if (!modem.ok()) return;
    dir.write("DOOR.SYS", door_sys());
    // The door's own terminal is the sysop's console, named as such.
    dir.write("XYBOR.CFG", "SerialPort " + modem.device() + "\nLockedBPS 19200\nSysopConsole /dev/tty\n");
    ProgramOptions o;
    o.path = DOOR_PROBE;
    o.args = {scenario, dir.path(), "3"};
    o.cwd = dir.path();
    env.push_back("PROBE_DUMP=" + dir.path().string());
    env.push_back("PROBE_MARK=" + dir.file("mark"));
    env.push_back("LC_ALL=C");
    o.env = env;
    o.report_waits = true;
    program = std::make_unique<PtyProgram>(o);
  }
  // Both sides show the probe's first line.
  bool ready() { return modem.ok() && modem.wait_for("ready") && program->wait_for("ready"); }
};

TEST(DoorSerial, TheConfiguredPortIsTheCallersLineInRawMode) {
  Door door;
  ASSERT_TRUE(door.ready()) << door.modem.screen().dump() << door.program->last_failure();
  termios t = door.modem.settings();
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u) << "the port is not raw";
  EXPECT_EQ(t.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & CLOCAL, 0u) << "DCD is not watched as the carrier";
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200)) << "LockedBPS was not applied";

  // Keys from the caller and from the sysop, each saying whose it was.
  door.modem.send("a");
  ASSERT_TRUE(door.modem.wait_for("key 97 from 0")) << door.modem.screen().dump();
  door.program->type("b");
  ASSERT_TRUE(door.modem.wait_for("key 98 from 1")) << door.modem.screen().dump();
  // The sysop's keys are the console's alone: from the caller, Ctrl-X and
  // F1 are no hang-up and no chat.
  door.modem.send("\x18\x1bOP");
  ASSERT_TRUE(door.modem.wait_for("key 24 from 0")) << door.modem.screen().dump();
  door.modem.send("\r\n");
  ASSERT_TRUE(door.modem.wait_for("key 13 from 0")) << door.modem.screen().dump();
  EXPECT_FALSE(door.modem.screen().contains("The sysop is here"));
  ASSERT_TRUE(door.program->wait_for("key 13 from 0")) << "the console does not follow the caller's screen";

  door.modem.send("q");
  EXPECT_EQ(door.program->wait_exit(), 10);
  EXPECT_EQ(door.modem.screen().text().find("key 13 from 0\nkey 13"), std::string::npos) << "CR LF is one Enter";
  // The port has its own settings back.
  EXPECT_NE(door.modem.settings().c_lflag & ICANON, 0u) << "the port was left raw";
  std::string log = door.dir.read("DOOR.LOG");
  EXPECT_NE(log.find("Start: node 3, caller John Caller, drop file DOOR.SYS"), std::string::npos) << log;
}

TEST(DoorSerial, TheModemDroppingTheLineIsLostCarrier) {
  Door door;
  ASSERT_TRUE(door.ready()) << door.modem.screen().dump();
  door.modem.hang_up();
  EXPECT_EQ(door.program->wait_exit(), 10);
  EXPECT_EQ(door.dir.read("mark"), "before_exit\n");
  EXPECT_NE(door.dir.read("DOOR.LOG").find("End: carrier lost, errorlevel 10"), std::string::npos)
      << door.dir.read("DOOR.LOG");
}

TEST(DoorSerial, APortThatCannotBeOpenedIsNamed) {
  TempDir dir;
  dir.write("DOOR.SYS", door_sys());
  dir.write("XYBOR.CFG", "SerialPort " + dir.file("no-such-tty") + "\n");
  ProgramOptions o;
  o.path = DOOR_PROBE;
  o.args = {"echo", dir.path(), "3"};
  o.cwd = dir.path();
  o.env = {"PROBE_MARK=" + dir.file("mark"), "LC_ALL=C"};
  PtyProgram program(o);
  EXPECT_EQ(program.wait_exit(), 1);
  std::string log = dir.read("DOOR.LOG");
  EXPECT_NE(log.find(dir.file("no-such-tty") + " (SerialPort) cannot be opened"), std::string::npos) << log;
  EXPECT_EQ(dir.read("mark"), "");
}

struct ChatCase {
  const char* name;
  const char* hook;       // PROBE_CHAT_HOOK, nullptr none
  bool kit_chat;          // the kit's own chat runs
  bool caller_escapes;    // who ends it: the caller or the sysop
};

TEST(DoorSysop, ChatKeyRunsTheHookAndTheKitsChatAsTheHookLeavesIt) {
  const ChatCase cases[] = {
      {"no hook", nullptr, true, true},
      {"hook keeps the chat", "keep", true, false},
      {"hook takes the chat", "clear", false, false},
  };
  for (const ChatCase& c : cases) {
    std::vector<std::string> env;
    if (c.hook) env.push_back(std::string("PROBE_CHAT_HOOK=") + c.hook);
    Door door(env);
    ASSERT_TRUE(door.ready()) << c.name;
    door.program->type("\x14");  // Ctrl-T, the chat key (F1)
    if (c.hook) {
      ASSERT_TRUE(door.modem.wait_for("in the hook")) << c.name << "\n" << door.modem.screen().dump();
    }
    if (c.kit_chat) {
      ASSERT_TRUE(door.modem.wait_for("The sysop is here to chat.")) << c.name << "\n" << door.modem.screen().dump();
      door.modem.send("hi");
      ASSERT_TRUE(door.modem.wait_for("hi")) << c.name;
      door.program->type("yo");
      ASSERT_TRUE(door.modem.wait_for("hiyo")) << c.name << "\n" << door.modem.screen().dump();
      ASSERT_TRUE(door.program->wait_for("hiyo")) << c.name << ": the console does not show the chat";
      // Each side in its own colour: the caller cyan, the sysop red.
      const harness::Screen& s = door.modem.screen();
      for (int r = 1; r <= 24; ++r) {
        std::string text = s.row_text(r);
        size_t at = text.find("hiyo");
        if (at == std::string::npos) continue;
        int col = static_cast<int>(at) + 1;
        EXPECT_EQ(s.cell(r, col).attribute(), 0x0B) << c.name;
        EXPECT_EQ(s.cell(r, col + 2).attribute(), 0x0C) << c.name;
      }
      if (c.caller_escapes) {
        door.modem.send("\x1b");
      } else {
        door.program->type("\x1b");
        ASSERT_TRUE(door.program->wait_reply()) << c.name << "\n" << door.program->last_failure();
      }
      ASSERT_TRUE(door.modem.wait_reply(*door.program)) << c.name << "\n" << door.modem.screen().dump();
      EXPECT_FALSE(door.modem.screen().contains("The sysop is here")) << c.name << ": the screen was not restored\n"
                                                                      << door.modem.screen().dump();
      EXPECT_TRUE(door.modem.screen().contains("ready")) << c.name;
    }
    // The program goes on with the keys typed after the chat.
    door.modem.send("q");
    EXPECT_EQ(door.program->wait_exit(), 10) << c.name;
    EXPECT_EQ(door.modem.output().find("key 105"), std::string::npos) << c.name << ": a chat key reached the program";
    EXPECT_EQ(door.modem.output().find("The sysop is here") != std::string::npos, c.kit_chat) << c.name;
    EXPECT_EQ(door.dir.read("mark"), std::string(c.hook ? "chat_hook\n" : "") + "before_exit\n") << c.name;
  }
}

TEST(DoorSysop, ShellRunsBetweenItsHooksAndTheDoorGoesOn) {
  TempDir scripts;
  std::string shell = scripts.file("shell.sh");
  Door door({"SHELL=" + shell});
  scripts.write("shell.sh", "#!/bin/sh\necho 'shell ran' >> '" + door.dir.file("mark") + "'\n");
  chmod(shell.c_str(), 0755);
  ASSERT_TRUE(door.ready());
  door.program->type("\x1a");  // Ctrl-Z, the shell key (F5)
  ASSERT_TRUE(door.modem.wait_for("The sysop is back.")) << door.modem.screen().dump();
  EXPECT_TRUE(door.modem.screen().contains("The sysop has gone to a shell."));
  door.modem.send("q");
  EXPECT_EQ(door.program->wait_exit(), 10);
  EXPECT_EQ(door.dir.read("mark"), "before_shell\nshell ran\nafter_shell\nbefore_exit\n");
}

TEST(DoorSysop, TimeKeysMoveTheLimitAndHangUpEndsTheCall) {
  Door door;
  ASSERT_TRUE(door.ready());
  // The sysop's keys taken first, then the caller's.
  auto left = [&door]() {
    door.program->wait_reply();
    door.modem.send("t");
    door.modem.wait_reply(*door.program);
    std::string text = door.modem.screen().text();
    size_t at = text.rfind("left ");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 5);
  };
  int before = left();
  ASSERT_GT(before, 3500);
  door.program->type("\x15");  // Ctrl-U (F3): five minutes more
  int more = left();
  EXPECT_NEAR(more, before + 300, 5);
  door.program->type("\x04\x04");  // Ctrl-D (F4) twice: ten minutes less
  EXPECT_NEAR(left(), more - 600, 5);
  door.program->type("\x18");  // Ctrl-X (F2): hang up
  // The hang-up drops DTR: the port's speed goes to 0 for a moment.
  bool dropped = false;
  for (int i = 0; i < 300 && !dropped && door.program->running(); ++i) {
    termios t = door.modem.settings();
    dropped = cfgetospeed(&t) == B0;
    if (!dropped) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(dropped) << "DTR was not dropped";
  EXPECT_EQ(door.program->wait_exit(), 10);
  EXPECT_EQ(door.dir.read("mark"), "before_exit\n");
  std::string log = door.dir.read("DOOR.LOG");
  EXPECT_NE(log.find("End: the sysop hung up, errorlevel 10"), std::string::npos) << log;
}

}  // namespace
