// The kit end to end: door_probe runs as a BBS starts a door, under a
// pseudo-terminal (the caller's line on standard I/O, or the local console)
// or with a socket handed over in DOOR32.SYS.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "tests/fixture/drop_lines.h"
#include "tests/door/held_terminal.h"
#include "tests/fixture/temp_dir.h"
#include "tests/harness/pty_program.h"

namespace {

using fixture::TempDir;

using door_test::door_sys;
using door_test::lines;
using door_test::written_ago;

using harness::ProgramOptions;
using harness::PtyProgram;

ProgramOptions probe(const TempDir& dir, const std::string& scenario, const std::string& where,
                     std::vector<std::string> env = {}) {
  ProgramOptions o;
  o.path = DOOR_PROBE;
  o.args = {scenario, where, "3"};
  o.cwd = dir.path();
  env.push_back("PROBE_DUMP=" + dir.path().string());
  env.push_back("PROBE_MARK=" + dir.file("mark"));
  env.push_back("LC_ALL=C");
  o.env = env;
  o.report_waits = true;
  return o;
}

bool wait_file(const std::string& path, int timeout_ms = 5000) {
  for (int waited = 0; waited < timeout_ms; waited += 20) {
    if (access(path.c_str(), F_OK) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The shadow screen the probe wrote, compared with what the terminal shows.
std::string compare_with_dump(const harness::Screen& screen, const std::string& dump_path) {
  std::ifstream in(dump_path);
  std::string word;
  int row = 0, col = 0;
  in >> word >> row >> col;
  std::string diff;
  for (int r = 1; r <= 24; ++r)
    for (int c = 1; c <= 80; ++c) {
      std::string cell;
      in >> cell;
      int ch = std::stoi(cell.substr(0, 2), nullptr, 16);
      int attr = std::stoi(cell.substr(2, 2), nullptr, 16);
      harness::Cell got = screen.cell(r, c);
      bool blank = ch == ' ' || ch == 0 || ch == 255;
      char32_t want = blank ? U' ' : harness::cp437_to_unicode(static_cast<unsigned char>(ch));
      bool same = got.ch == want && (blank ? (got.attribute() & 0xF0) == (attr & 0xF0) : got.attribute() == attr);
      if (!same && diff.size() < 1500)
        diff += "(" + std::to_string(r) + "," + std::to_string(c) + ") want " + std::to_string(ch) + "/" +
                std::to_string(attr) + " got U+" + std::to_string(got.ch) + "/" + std::to_string(got.attribute()) +
                "\n";
    }
  return diff;
}

// The same stream as received through a bridge that turns every line feed
// into CR LF (a BBS's pseudo-terminal in its default settings): the kit
// moves the cursor with codes, so the caller sees the same screen.
class Bridged {
 public:
  explicit Bridged(const ProgramOptions& o) : options_(o) {}
  const harness::Screen& screen(const std::string& output) {
    std::string bytes;
    for (size_t i = fed_; i < output.size(); ++i) {
      if (output[i] == '\n') bytes += '\r';
      bytes += output[i];
    }
    fed_ = output.size();
    if (options_.utf8)
      screen_.feed_utf8(bytes);
    else if (options_.avatar)
      screen_.feed_avatar(bytes);
    else
      screen_.feed(bytes);
    return screen_;
  }

 private:
  ProgramOptions options_;
  harness::Screen screen_;
  size_t fed_ = 0;
};

void run_steps(PtyProgram& program, const TempDir& dir, const char* what, const ProgramOptions* bridge = nullptr) {
  std::optional<Bridged> bridged;
  if (bridge) bridged.emplace(*bridge);
  for (int step = 1; step <= 12; ++step) {
    ASSERT_TRUE(wait_file(dir.file(std::to_string(step) + ".txt"))) << what << ": step " << step << " never came\n"
                                                                     << program.screen().dump();
    ASSERT_TRUE(program.wait_reply()) << program.last_failure();
    std::string dump = dir.file(std::to_string(step) + ".txt");
    std::string diff = compare_with_dump(program.screen(), dump);
    ASSERT_EQ(diff, "") << what << " step " << step << "\n" << program.screen().dump();
    if (bridged) {
      const harness::Screen& b = bridged->screen(program.output());
      ASSERT_EQ(compare_with_dump(b, dump), "") << what << " through a CR LF bridge, step " << step << "\n" << b.dump();
    }
    program.type("n");
  }
  EXPECT_EQ(program.wait_exit(), 10) << what;
}

TEST(DoorLine, CallerScreenEqualsShadowAfterEveryStep) {
  struct Case {
    const char* name;
    const char* file;
    std::string contents;
    bool avatar;
    bool utf8;
  };
  const Case cases[] = {
      {"ANSI", "DOOR.SYS", door_sys(), false, false},
      {"AVATAR", "DORINFO1.DEF",
       lines(13, {{1, "Board"}, {2, "SAM"}, {3, "SYSOP"}, {4, "COM1"}, {7, "MARY"}, {8, "SMITH"}, {10, "2"},
                  {12, "60"}}),
       true, false},
      {"ANSI UTF-8", "DOOR.SYS", door_sys(), false, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write(c.file, c.contents);
    if (c.utf8) dir.write("XYBOR.CFG", "RemoteCharset UTF-8\n");
    ProgramOptions o = probe(dir, "steps", dir.path());
    o.avatar = c.avatar;
    o.utf8 = c.utf8;
    PtyProgram program(o);
    // AVATAR's commands carry argument bytes (an attribute or a row of 10
    // is a line-feed byte) that no bridge may touch: only raw mode keeps those.
    run_steps(program, dir, c.name, c.avatar ? nullptr : &o);
  }
}

TEST(DoorLine, LocalConsoleShowsTheShadowInCp437AndUtf8) {
  for (bool utf8 : {false, true}) {
    TempDir dir;
    ProgramOptions o = probe(dir, "steps", "local", {std::string("LC_ALL=") + (utf8 ? "C.UTF-8" : "C")});
    o.env.erase(std::find(o.env.begin(), o.env.end(), "LC_ALL=C"));
    o.utf8 = utf8;
    PtyProgram program(o);
    run_steps(program, dir, utf8 ? "local UTF-8" : "local CP437");
    EXPECT_NE(dir.read("DOOR.LOG").find("Start: local mode, caller Local Tester"), std::string::npos);
  }
}

// The sysop's console is a second terminal of the shadow: after every step
// of the program and every sysop key its rows 1-24 are the caller's screen
// and row 25 the status line (clears, F6 pages and time keys included).
TEST(DoorConsole, ShowsTheCallersScreenAboveTheStatusLineAfterEveryKey) {
  TempDir dir;
  door_test::HeldTerminal console(25);
  ASSERT_TRUE(console.ok());
  dir.write("DOOR.SYS", door_sys());
  dir.write("XYBOR.CFG", "SysopConsole " + console.device() + "\n");
  PtyProgram program(probe(dir, "steps", dir.path()));
  // F6 (no banner: the line off, then on again), F3 and F4: five minutes
  // more and less.
  const char* keys[] = {"\x1b[17~", "\x1b[17~", "\x15", "\x04"};
  int minutes = 60;
  bool on = true;
  auto check = [&](int step, const char* when) {
    ASSERT_TRUE(program.wait_reply()) << program.last_failure();
    ASSERT_TRUE(console.wait_reply(program)) << console.screen().dump();
    std::string dump = dir.file(std::to_string(step) + ".txt");
    ASSERT_EQ(compare_with_dump(program.screen(), dump), "") << "caller, step " << step << when;
    const harness::Screen& s = console.screen();
    ASSERT_EQ(compare_with_dump(s, dump), "") << "console, step " << step << when << "\n" << s.dump();
    std::string status = s.row_text(25);
    if (on) {
      EXPECT_EQ(status.find(" John Caller  node 3  " + std::to_string(minutes)), 0u) << step << when << "\n" << s.dump();
      EXPECT_NE(status.find("F5 shell"), std::string::npos) << step << when;
      EXPECT_EQ(s.cell(25, 2).attribute(), 0x70) << step << when;
    } else {
      EXPECT_EQ(status, "") << step << when;
    }
  };
  for (int step = 1; step <= 12; ++step) {
    ASSERT_TRUE(wait_file(dir.file(std::to_string(step) + ".txt"))) << "step " << step << "\n" << console.screen().dump();
    check(step, "");
    const char* key = keys[step % 4];
    console.send(key);
    if (key[0] == 0x1b) on = !on;
    if (key[0] == 0x15) minutes += 5;
    if (key[0] == 0x04) minutes -= 5;
    check(step, std::string(" after a sysop key").c_str());
    program.type("n");
  }
  EXPECT_EQ(program.wait_exit(), 10);
}

// The sysop's keys and shell belong to a console the sysop has named. A
// caller whose BBS runs the door on pipes inside the caller's own terminal
// session types on that terminal and on the pipes: neither reaches them.
TEST(DoorConsole, ACallersOwnTerminalIsNoConsole) {
  struct Case {
    const char* name;
    bool pipes;           // the caller on pipes inside the terminal; else on the terminal itself
    const char* console;  // SysopConsole; nullptr none
    const char* logged;   // in DOOR.LOG; nullptr nothing about the console
  };
  const Case cases[] = {
      {"pipes inside the caller's terminal", true, nullptr, nullptr},
      {"the caller's terminal named as the console", false, "/dev/tty", "(SysopConsole) is the caller's own line"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string shell = dir.file("shell.sh");
    dir.write("shell.sh", "#!/bin/sh\necho 'shell ran' >> '" + dir.file("mark") + "'\n");
    chmod(shell.c_str(), 0755);
    dir.write("DOOR.SYS", door_sys());
    if (c.console) dir.write("XYBOR.CFG", std::string("SysopConsole ") + c.console + "\n");
    int to_door[2], from_door[2];
    ASSERT_EQ(pipe(to_door), 0);
    ASSERT_EQ(pipe(from_door), 0);
    ProgramOptions o = probe(dir, "echo", dir.path(), {"SHELL=" + shell});
    if (c.pipes) {
      // As such a BBS holds its terminal: raw, with the door on pipes.
      o.args = {"-c", "stty raw -echo; exec \"$0\" echo \"$1\" 3 <&" + std::to_string(to_door[0]) + " >&" +
                          std::to_string(from_door[1]),
                DOOR_PROBE, dir.path()};
      o.path = "/bin/sh";
      o.keep_fds = {to_door[0], from_door[1]};
    }
    PtyProgram program(o);
    close(to_door[0]);
    close(from_door[1]);
    std::string received;
    auto read_until = [&](const std::string& text) {
      if (!c.pipes) return program.wait_for(text);
      for (int i = 0; i < 250 && received.find(text) == std::string::npos; ++i) {
        pollfd p{from_door[0], POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
          char buf[1024];
          ssize_t n = read(from_door[0], buf, sizeof buf);
          if (n <= 0) break;
          received.append(buf, static_cast<size_t>(n));
        }
      }
      return received.find(text) != std::string::npos;
    };
    auto caller_types = [&](const std::string& keys) {
      if (c.pipes)
        ASSERT_EQ(write(to_door[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
      else
        program.type(keys);
    };
    ASSERT_TRUE(read_until("ready")) << c.name << "\n" << received << program.last_failure();
    // Ctrl-Z and F5 (a shell), Ctrl-X (hang up) on the terminal...
    if (c.pipes) program.type("\x1a\x1b[15~\x18");
    // ... and on the caller's line, where they are the caller's keys.
    caller_types("\x1a");
    EXPECT_TRUE(read_until("key 26 from 0")) << c.name << "\n" << received << program.screen().dump();
    caller_types("\x18");
    EXPECT_TRUE(read_until("key 24 from 0")) << c.name;
    caller_types("q");
    EXPECT_EQ(program.wait_exit(), 10) << c.name;
    EXPECT_EQ(dir.read("mark"), "before_exit\n") << c.name << ": a sysop key or the shell was reached";
    std::string log = dir.read("DOOR.LOG");
    if (c.logged) {
      EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << "\n" << log;
    }
    EXPECT_NE(log.find("End: the program ended, errorlevel 10"), std::string::npos) << c.name << "\n" << log;
    close(to_door[1]);
    close(from_door[0]);
  }
}

// The caller's terminal on standard I/O starts in its cooked settings (echo,
// line editing, LF sent as CR LF): raw for the call, its own settings after.
TEST(DoorLine, ATerminalOnStandardIoIsRawForTheCallOnly) {
  TempDir dir;
  dir.write("DOOR.SYS", door_sys());
  ProgramOptions o = probe(dir, "echo", dir.path());
  o.path = "/bin/sh";
  o.args = {"-c", "\"$0\" echo \"$1\" 3; echo; stty -a", DOOR_PROBE, dir.path()};
  PtyProgram program(o);
  ASSERT_TRUE(program.wait_for("ready")) << program.last_failure();
  program.type("a");
  ASSERT_TRUE(program.wait_for("key 97 from 0")) << program.last_failure();
  program.type("q");
  EXPECT_EQ(program.wait_exit(), 0);
  std::string out = program.output();
  std::string settings = out.substr(out.rfind("key 113"));
  for (const char* flag : {"icanon", "echo", "opost", "onlcr", "isig"}) {
    size_t at = settings.find(flag);
    while (at != std::string::npos && settings[at - 1] != ' ' && settings[at - 1] != '\n') at = settings.find(flag, at + 1);
    EXPECT_NE(at, std::string::npos) << flag << " not restored:\n" << settings;
  }
}

TEST(DoorLine, KeysFromStandardInputArriveDecoded) {
  TempDir dir;
  dir.write("DOOR.SYS", door_sys());
  PtyProgram program(probe(dir, "echo", dir.path()));
  ASSERT_TRUE(program.wait_for("ready"));
  program.type("\x1b[A");
  ASSERT_TRUE(program.wait_for("key 56 from 0")) << program.last_failure();
  program.type("\r\n");
  ASSERT_TRUE(program.wait_for("key 13 from 0")) << program.last_failure();
  program.type("\x1b");
  ASSERT_TRUE(program.wait_for("key 27 from 0")) << program.last_failure();
  program.type("q");
  EXPECT_EQ(program.wait_exit(), 10);
  EXPECT_EQ(program.screen().text().find("key 13 from 0\nkey 13"), std::string::npos) << "CR LF is one Enter";
}

TEST(DoorLine, Door32SocketSpeaksTelnetAndTheConsoleWatches) {
  TempDir dir;
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  dir.write("DOOR32.SYS", "2\r\n" + std::to_string(sv[1]) + "\r\n38400\r\nBBS\r\n1\r\nSock Caller\r\nSocky\r\n10\r\n"
                          "30\r\n1\r\n2\r\n");
  // The terminal the door runs in is the sysop's, named as the console.
  dir.write("XYBOR.CFG", "SysopConsole /dev/tty\n");
  ProgramOptions o = probe(dir, "echo", dir.path());
  o.keep_fds = {sv[1]};
  PtyProgram program(o);
  close(sv[1]);
  std::string received;
  auto read_until = [&](const std::string& text) {
    for (int i = 0; i < 250 && received.find(text) == std::string::npos; ++i) {
      pollfd p{sv[0], POLLIN, 0};
      if (poll(&p, 1, 20) > 0) {
        char buf[1024];
        ssize_t n = read(sv[0], buf, sizeof buf);
        if (n <= 0) break;
        received.append(buf, static_cast<size_t>(n));
      }
    }
    return received.find(text) != std::string::npos;
  };
  auto send = [&](const std::string& bytes) { ASSERT_EQ(write(sv[0], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); };
  ASSERT_TRUE(read_until("ready")) << received;
  // Telnet negotiation and a subnegotiation around an arrow key, then a
  // data byte 255 sent as IAC IAC.
  send(std::string("\xff\xfb\x01\x1b\xff\xfd\x03[A\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0", 18));
  ASSERT_TRUE(read_until("key 56 from 0")) << received;
  send("\xff\xff");
  ASSERT_TRUE(read_until("key 255 from 0")) << received;
  EXPECT_EQ(received.find("key 251"), std::string::npos) << "a telnet command came through as a key";
  // The sysop's console is the terminal the door runs in; it shows the same
  // screen and its keys say they are local.
  ASSERT_TRUE(program.wait_for("key 255 from 0")) << program.last_failure();
  program.type("a");
  ASSERT_TRUE(read_until("key 97 from 1")) << received;
  send("q");
  EXPECT_EQ(program.wait_exit(), 10);
  close(sv[0]);
}

enum class Cause { none, hang_up, sighup };

struct EndCase {
  const char* name;
  int seconds_left;
  const char* inactivity;
  Cause cause;
  const char* reason;
  const char* warning;   // shown to the caller before the end; nullptr none
  const char* farewell;  // shown to the caller at the end; nullptr none
};

TEST(DoorEnd, LostCarrierTimeLimitAndInactivityEndTheDoorOnce) {
  const EndCase cases[] = {
      {"lost carrier", 3600, "0", Cause::hang_up, "carrier lost", nullptr, nullptr},
      {"hang-up signal", 3600, "0", Cause::sighup, "carrier lost (hang-up signal)", nullptr, nullptr},
      {"time limit", 2, "0", Cause::none, "time limit reached", "One minute is left for this call.",
       "Your time for this call is up."},
      {"inactivity", 3600, "1", Cause::none, "inactivity (1 second without a key)", "Press a key: the door ends in",
       "No key for too long: this call ends now."},
  };
  for (const EndCase& c : cases) {
    TempDir dir;
    dir.write("DOOR.SYS", door_sys(c.seconds_left));
    PtyProgram program(probe(dir, "idle", dir.path(), {std::string("PROBE_INACTIVITY=") + c.inactivity}));
    ASSERT_TRUE(program.wait_for("user John Caller node 3 alias Johnny")) << program.last_failure();
    if (c.cause == Cause::hang_up) program.hang_up();
    if (c.cause == Cause::sighup) kill(program.pid(), SIGHUP);
    EXPECT_EQ(program.wait_exit(6000), 10) << c.name;
    if (c.warning) {
      EXPECT_NE(program.output().find(c.warning), std::string::npos) << c.name << ": no warning";
    }
    if (c.farewell) {
      EXPECT_NE(program.output().find(c.farewell), std::string::npos) << c.name << ": the caller was not told";
    }
    EXPECT_EQ(dir.read("mark"), "before_exit\n") << c.name;
    std::string log = dir.read("DOOR.LOG");
    EXPECT_NE(log.find("Probe  node 3  Start: node 3, caller John Caller, drop file DOOR.SYS"), std::string::npos)
        << log;
    // A closed line may be seen first as the hang-up signal or as the read
    // that fails; either is lost carrier.
    EXPECT_NE(log.find("End: " + std::string(c.reason)), std::string::npos) << log;
    EXPECT_NE(log.find(", errorlevel 10\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("SECRETPW"), std::string::npos) << "the password reached the log";
    EXPECT_EQ(program.output().find("SECRETPW"), std::string::npos) << "the password was shown";
    std::string memory = dir.read("control.bin");
    EXPECT_NE(memory.find("John Caller"), std::string::npos) << "the control block was not dumped";
    EXPECT_EQ(memory.find("SECRETPW"), std::string::npos) << "the password is kept in memory";
  }
}

struct ExitCase {
  const char* name;
  const char* how;  // PROBE_EXIT
  bool signals;     // SIGHUP and SIGTERM arrive while before_exit runs
  const char* marks;
};

TEST(DoorEnd, BeforeExitRunsOnceWhenReenteredOrInterrupted) {
  const ExitCase cases[] = {
      {"before_exit calls od_exit", "reenter", false, "before_exit\n"},
      {"signals during the exit", "slow", true, "before_exit\nsaved\n"},
  };
  for (const ExitCase& c : cases) {
    TempDir dir;
    dir.write("DOOR.SYS", door_sys());
    PtyProgram program(probe(dir, "echo", dir.path(), {std::string("PROBE_EXIT=") + c.how}));
    ASSERT_TRUE(program.wait_for("ready")) << program.last_failure();
    program.type("q");
    if (c.signals) {
      ASSERT_TRUE(program.wait_for("saving 1")) << c.name << "\n" << program.last_failure();
      kill(program.pid(), SIGHUP);
      kill(program.pid(), SIGTERM);
    }
    EXPECT_EQ(program.wait_exit(), 10) << c.name;
    EXPECT_EQ(dir.read("mark"), c.marks) << c.name;
    std::string log = dir.read("DOOR.LOG");
    size_t end = log.find("End: ");
    ASSERT_NE(end, std::string::npos) << log;
    EXPECT_EQ(log.find("End: ", end + 1), std::string::npos) << c.name << ": more than one end\n" << log;
    EXPECT_NE(log.find("End: the program ended, errorlevel 10"), std::string::npos) << log;
  }
}

TEST(DoorEnd, SocketClosedByTheCallerIsLostCarrier) {
  TempDir dir;
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  dir.write("DOOR32.SYS", "2\r\n" + std::to_string(sv[1]) + "\r\n0\r\nBBS\r\n1\r\nSock Caller\r\n\r\n10\r\n30\r\n1\r\n2\r\n");
  dir.write("XYBOR.CFG", "SysopConsole /dev/tty\n");  // the sysop watches in the door's terminal
  ProgramOptions o = probe(dir, "idle", dir.path());
  o.keep_fds = {sv[1]};
  PtyProgram program(o);
  close(sv[1]);
  ASSERT_TRUE(program.wait_for("user Sock Caller")) << program.last_failure();
  close(sv[0]);
  EXPECT_EQ(program.wait_exit(), 10);
  EXPECT_EQ(dir.read("mark"), "before_exit\n");
  EXPECT_NE(dir.read("DOOR.LOG").find("End: carrier lost"), std::string::npos);
}

TEST(DoorEnd, NoDropFileEndsWithErrorlevelOneAndTouchesNothing) {
  TempDir dir;
  PtyProgram program(probe(dir, "idle", dir.path()));
  EXPECT_EQ(program.wait_exit(), 1);
  EXPECT_TRUE(program.wait_for("no drop file")) << program.last_failure();
  EXPECT_EQ(dir.read("mark"), "") << "before_exit ran although the door never started";
  EXPECT_NE(dir.read("DOOR.LOG").find("no drop file"), std::string::npos);
}

// A node folder keeps the drop files of earlier calls: the door plays the
// caller of this call's file, refuses to play one left by an earlier call
// (on the terminal and in the log, naming the file and its age), and reads
// the one kind XYBOR.CFG names whatever its age.
TEST(DoorDropFile, TheCallOfTheFreshFileIsPlayedAnEarlierCallersNever) {
  struct Case {
    const char* what;
    bool fresh_door_sys;  // a DOOR.SYS of this call beside the old DOOR32.SYS
    const char* config;
    int exit_code;
    const char* says;  // on the terminal and in DOOR.LOG
  };
  const Case cases[] = {
      {"an earlier caller's DOOR32.SYS and this call's DOOR.SYS", true, "", 10,
       "caller John Caller, drop file DOOR.SYS"},
      {"only an earlier caller's DOOR32.SYS", false, "", 1,
       "DOOR32.SYS was written 60 minutes before this call began, more than the 5 minutes MaximumDropFileAge allows"},
      {"DropFileType names DOOR32.SYS", false, "DropFileType DOOR32.SYS\n", 10,
       "caller Bert Other, drop file DOOR32.SYS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("DOOR32.SYS", lines(11, {{2, "-1"}, {6, "Bert Other"}, {9, "60"}, {10, "1"}, {11, "3"}}));
    ASSERT_TRUE(written_ago(dir.file("DOOR32.SYS"), 3600));
    if (c.fresh_door_sys) dir.write("DOOR.SYS", door_sys());
    dir.write("XYBOR.CFG", c.config);
    PtyProgram program(probe(dir, "echo", dir.path()));
    if (c.exit_code == 10) {
      ASSERT_TRUE(program.wait_for("ready")) << program.last_failure();
      program.type("q");
    } else {
      EXPECT_TRUE(program.wait_for(dir.file("DOOR32.SYS") + " was written")) << program.last_failure();
      EXPECT_NE(program.output().find(c.says), std::string::npos) << program.output();
      EXPECT_EQ(dir.read("mark"), "") << "the door started for a caller it refused";
    }
    EXPECT_EQ(program.wait_exit(), c.exit_code);
    const std::string log = dir.read("DOOR.LOG");
    EXPECT_NE(log.find(c.says), std::string::npos) << log;
  }
}

TEST(DoorConfig, BadValueIsLoggedWithItsLineAndTheDoorRuns) {
  TempDir dir;
  dir.write("DOOR.SYS", door_sys());
  dir.write("XYBOR.CFG", "; settings\nInactivityTimeout later\nLogFileName node3.log\n");
  PtyProgram program(probe(dir, "echo", dir.path()));
  ASSERT_TRUE(program.wait_for("ready")) << program.last_failure();
  program.type("q");
  EXPECT_EQ(program.wait_exit(), 10);
  std::string log = dir.read("node3.log");
  EXPECT_NE(log.find("XYBOR.CFG line 2: InactivityTimeout needs a number of seconds"), std::string::npos) << log;
}

// What a drop file or configuration holds reaches DOOR.LOG only as text a
// sysop's terminal shows: no escape sequence, no bell.
TEST(DoorLog, ControlBytesFromTheDropFileAreWrittenAsCaretPairs) {
  TempDir dir;
  dir.write("DOOR.SYS", lines(52, {{1, "COM0:"}, {4, "3"}, {10, "Evil\x1b[2J\x07Name"}, {19, "30"}, {20, "GR"}}));
  PtyProgram program(probe(dir, "echo", dir.path()));
  ASSERT_TRUE(program.wait_for("ready")) << program.last_failure();
  program.type("q");
  EXPECT_EQ(program.wait_exit(), 10);
  std::string log = dir.read("DOOR.LOG");
  EXPECT_NE(log.find("caller Evil^[[2J^GName, drop file DOOR.SYS"), std::string::npos) << log;
  EXPECT_EQ(log.find_first_of("\x1b\x07"), std::string::npos) << log;
}

// A log that cannot be written is said on standard error (here the
// caller's terminal, as no console stands apart) and the door still runs.
TEST(DoorLog, AnUnusableLogFileIsSaidAndTheDoorRuns) {
  TempDir dir;
  dir.write("DOOR.SYS", door_sys());
  dir.write("XYBOR.CFG", "LogFileName " + dir.file("no-such-dir/door.log") + "\n");
  PtyProgram program(probe(dir, "echo", dir.path()));
  ASSERT_TRUE(program.wait_for("ready")) << program.last_failure();
  program.type("q");
  EXPECT_EQ(program.wait_exit(), 10);
  const std::string out = program.output();
  const std::string says = "the door log " + dir.file("no-such-dir/door.log") + " cannot be written";
  size_t at = out.find(says);
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_NE(out.find("Check LogFileName (and DoorDir) in XYBOR.CFG"), std::string::npos) << out;
  EXPECT_EQ(out.find(says, at + 1), std::string::npos) << "said more than once:\n" << out;
}

// A DOOR.SYS that is a directory, or a FIFO nobody writes, is refused at
// once with its name, on the terminal and in the log.
TEST(DoorEnd, ADropFileThatIsNoFileEndsWithErrorlevelOne) {
  for (const char* kind : {"directory", "FIFO"}) {
    TempDir dir;
    const std::string path = dir.file("DOOR.SYS");
    ASSERT_EQ(kind[0] == 'd' ? mkdir(path.c_str(), 0755) : mkfifo(path.c_str(), 0644), 0);
    PtyProgram program(probe(dir, "idle", dir.path()));
    EXPECT_EQ(program.wait_exit(), 1) << kind;
    const std::string says = path + " is a " + kind;
    EXPECT_TRUE(program.wait_for(says)) << program.last_failure();
    EXPECT_NE(dir.read("DOOR.LOG").find(says), std::string::npos) << dir.read("DOOR.LOG");
    EXPECT_EQ(dir.read("mark"), "") << kind;
  }
}

// A chat the caller opens on a node that no console watches says so; it
// never claims the sysop is there.
TEST(DoorChat, TheCallersPageWithoutAConsoleSaysNobodyCanAnswer) {
  TempDir dir;
  dir.write("DOOR.SYS", door_sys());
  PtyProgram program(probe(dir, "echo", dir.path()));
  ASSERT_TRUE(program.wait_for("ready")) << program.last_failure();
  program.type("c");
  ASSERT_TRUE(program.wait_for("No sysop console watches this node")) << program.last_failure();
  EXPECT_FALSE(program.screen().contains("The sysop is here"));
  program.type("\x1b");
  program.type("q");
  EXPECT_EQ(program.wait_exit(), 10);
  EXPECT_NE(dir.read("DOOR.LOG").find("this node has no sysop console"), std::string::npos) << dir.read("DOOR.LOG");
}

TEST(DoorInput, LineInputEchoesEditsAndKeepsItsLimits) {
  TempDir dir;
  dir.write("DOOR.SYS", door_sys());
  PtyProgram program(probe(dir, "input", dir.path()));
  ASSERT_TRUE(program.wait_for("name:"));
  // '~' is outside blank..'z'; DEL and BS erase; past 12 characters is ignored.
  program.type("ab~c\x7f\bd efghijklmnopq\r");
  ASSERT_TRUE(program.wait_for("got [ad efghijklm]")) << program.last_failure();
  // The echo shows the edited line, and "\n\r" puts what follows at the
  // start of the next row.
  EXPECT_EQ(program.screen().row_text(1), "name: ad efghijklm");
  EXPECT_EQ(program.screen().row_text(2), "got [ad efghijklm]");
  // od_get_answer: keys outside the list are ignored, case does not count,
  // and the answer is the list's own character.
  struct Answer {
    const char* typed;
    const char* shown;
  };
  const Answer answers[] = {
      {"x\n", "answer [13]"},  // "yYnN\n\r": Enter arrives as CR
      {"aq", "answer [81]"},   // "Qz": q is answered as Q
      {"y\r", "answer [10]"},  // "\n": Enter is the list's LF
      {"b", "answer [66]"},    // "aB": b is answered as B
  };
  for (const Answer& a : answers) {
    program.type(a.typed);
    ASSERT_TRUE(program.wait_for(a.shown)) << a.typed << ": " << program.last_failure();
  }
  EXPECT_FALSE(program.screen().contains("answer [97]")) << "a key outside the list was answered";
  program.type("z");
  EXPECT_EQ(program.wait_exit(), 10);
}

// One cell of a shadow dump: character and attribute.
std::pair<int, int> dumped_cell(const std::string& dump_path, int row, int col) {
  std::ifstream in(dump_path);
  std::string word, cell;
  int r = 0, c = 0;
  in >> word >> r >> c;
  for (int i = 0; i < (row - 1) * 80 + col; ++i) in >> cell;
  return {std::stoi(cell.substr(0, 2), nullptr, 16), std::stoi(cell.substr(2, 2), nullptr, 16)};
}

TEST(DoorOutput, PrintfActsOnCodesInArgumentsAndKeepsItsBuffer) {
  TempDir dir;
  PtyProgram program(probe(dir, "printf", "local"));
  ASSERT_TRUE(wait_file(dir.file("1.txt"))) << program.screen().dump();
  std::string dump = dir.file("1.txt");
  struct Want {
    int col;
    char ch;
    int attr;
  };
  // "`b r`red|@\x1ex|5": the codes of both %s arguments act.
  const Want row1[] = {{1, 'r', 0x0C}, {3, 'd', 0x0C}, {4, '|', 0x0C}, {5, 'x', 0x1E}, {6, '|', 0x1E}, {7, '5', 0x1E}};
  for (const Want& w : row1) {
    EXPECT_EQ(dumped_cell(dump, 1, w.col), std::make_pair(static_cast<int>(w.ch), w.attr)) << "column " << w.col;
  }
  // 600 letters through a 512-byte buffer: 511 of them, from row 3 on.
  int letters = 0;
  for (int r = 3; r <= 12; ++r)
    for (int c = 1; c <= 80; ++c) letters += dumped_cell(dump, r, c).first == 'L';
  EXPECT_EQ(letters, 511);
  ASSERT_TRUE(program.wait_for("nowait 0")) << program.last_failure();
  program.type("ab");
  ASSERT_TRUE(program.wait_for("then 98")) << program.last_failure();
  program.type("z");
  EXPECT_EQ(program.wait_exit(), 10);
}

TEST(DoorOutput, SentFilePausesAfterEachScreenful) {
  struct Case {
    const char* answer;
    int last_row;  // where "File line 30" ends up
    bool page_one_stays;
  };
  // "Y": the next page starts on a cleared screen; "=": the rest runs on
  // below the first page without pauses, scrolling it up.
  const Case cases[] = {{"y", 8, false}, {"=", 23, true}};
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("DOOR.SYS", door_sys());
    std::string text;
    for (int i = 1; i <= 30; ++i) text += "File line " + std::to_string(i) + "\r\n";
    dir.write("HELP.TXT", text);
    ProgramOptions o = probe(dir, "sendfile", dir.path());
    o.args.push_back(dir.file("HELP.TXT"));
    PtyProgram program(o);
    // A screenful is 22 lines: the last two rows stay for the prompts.
    ASSERT_TRUE(program.wait_for("Continue? [Y/n/=]")) << program.last_failure();
    EXPECT_NE(program.screen().row_text(22).find("File line 22"), std::string::npos) << program.screen().dump();
    EXPECT_FALSE(program.screen().contains("File line 23"));
    program.type(c.answer);
    ASSERT_TRUE(program.wait_for("[sent]")) << program.last_failure();
    EXPECT_NE(program.screen().row_text(c.last_row - 7).find("File line 23"), std::string::npos)
        << c.answer << "\n" << program.screen().dump();
    EXPECT_NE(program.screen().row_text(c.last_row).find("File line 30"), std::string::npos)
        << c.answer << "\n" << program.screen().dump();
    EXPECT_EQ(program.screen().contains("File line 22"), c.page_one_stays) << c.answer;
    EXPECT_FALSE(program.screen().contains("Continue?"));
    ASSERT_TRUE(program.wait_reply()) << program.last_failure();
    EXPECT_EQ(compare_with_dump(program.screen(), dir.file("1.txt")), "") << c.answer;
    program.type("z");
    EXPECT_EQ(program.wait_exit(), 10);
  }
}

// Output is held until the kit waits, but a long output without a wait
// still reaches the caller as it goes.
TEST(DoorOutput, LongOutputWithoutAWaitAppearsAsItGoes) {
  TempDir dir;
  dir.write("DOOR.SYS", door_sys());
  PtyProgram program(probe(dir, "busy", dir.path()));
  ASSERT_TRUE(program.wait_for("line 5")) << program.last_failure();
  EXPECT_FALSE(program.screen().contains("done")) << program.screen().dump();
  ASSERT_TRUE(program.wait_for("done")) << program.last_failure();
  program.type("x");
  EXPECT_EQ(program.wait_exit(), 10);
}

// The kit reports each wait with its output sent: a reply is whole when the
// wait comes, however long the output before it took, and keys typed at once
// or an escape that could still begin a sequence are all taken first.
TEST(DoorWaits, AReplyIsWaitedForWholeAndEveryKeyTypedIsTakenFirst) {
  TempDir dir;
  dir.write("DOOR.SYS", door_sys());
  {
    PtyProgram program(probe(dir, "busy", dir.path()));
    ASSERT_TRUE(program.wait_reply()) << program.last_failure();
    EXPECT_TRUE(program.screen().contains("line 30")) << program.screen().dump();
    EXPECT_EQ(program.screen().cursor_col(), 5) << "\"done\" whole\n" << program.screen().dump();
    program.type("x");
    EXPECT_EQ(program.wait_exit(), 10);
  }
  PtyProgram program(probe(dir, "echo", dir.path()));
  ASSERT_TRUE(program.wait_reply()) << program.last_failure();
  EXPECT_TRUE(program.screen().contains("ready"));
  struct Typed {
    const char* keys;
    const char* last_line;
  };
  const Typed typed[] = {{"a", "key 97 from 0"}, {"bde", "key 101 from 0"}, {"\x1b", "key 27 from 0"}};
  for (const Typed& t : typed) {
    program.type(t.keys);
    ASSERT_TRUE(program.wait_reply()) << t.last_line << "\n" << program.last_failure();
    const harness::Screen& s = program.screen();
    EXPECT_EQ(s.row_text(s.cursor_row() - 1), t.last_line) << s.dump();
  }
  // The ending's pauses are no wait for a key.
  program.type("q");
  ASSERT_TRUE(program.wait_exit() == 10) << program.last_failure();
}

TEST(DoorWaits, APauseOfTheProgramIsReportedApartFromAKeyWait) {
  TempDir dir;
  dir.write("DOOR.SYS", door_sys());
  PtyProgram program(probe(dir, "echo", dir.path(), {"PROBE_EXIT=slow"}));
  ASSERT_TRUE(program.wait_reply()) << program.last_failure();
  program.type("q");
  ASSERT_TRUE(program.wait_pause()) << program.last_failure();
  EXPECT_TRUE(program.running());
  EXPECT_TRUE(program.screen().contains("saving")) << program.screen().dump();
  EXPECT_FALSE(program.screen().contains("saving 19")) << program.screen().dump();
  EXPECT_EQ(program.wait_exit(), 10);
}

// Whether every byte at or above 0x80 belongs to a well-formed UTF-8 sequence.
bool valid_utf8(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size();) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > bytes.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// A sent file goes through the shadow like any other output: each caller
// gets it in the codes of its own emulation and in its character set (a
// UTF-8 caller sees the pictures of the low bytes ☺ ♦ ▲, not control codes),
// and the file's own codes still act.
TEST(DoorOutput, SentFileReachesEachCallerInItsOwnCodes) {
  struct Case {
    const char* name;
    const char* graphics;  // DOOR.SYS line 20
    bool avatar, utf8;
    bool escapes;  // ANSI codes on the line
  };
  const Case cases[] = {
      {"ANSI", "GR", false, false, true},
      {"ANSI UTF-8", "GR", false, true, true},
      {"AVATAR", "GR", true, false, false},
      {"plain UTF-8", "NG", false, true, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string drop = c.avatar ? lines(13, {{1, "Board"}, {2, "SAM"}, {3, "SYSOP"}, {4, "COM1"}, {7, "JOHN"},
                                            {8, "CALLER"}, {10, "2"}, {12, "60"}})
                                : lines(52, {{1, "COM1:"}, {2, "38400"}, {4, "3"}, {10, "John Caller"},
                                             {18, "3600"}, {19, "60"}, {20, c.graphics}});
    dir.write(c.avatar ? "DORINFO1.DEF" : "DOOR.SYS", drop);
    if (c.utf8) dir.write("XYBOR.CFG", "RemoteCharset UTF-8\r\n");
    dir.write("PICTURE.ANS", std::string("\x1b[1;33m\x04 gems \x01 agents \x1e peaks \x06 woods \xdb\x1b[0m\r\n"));
    ProgramOptions o = probe(dir, "sendfile", dir.path());
    o.args.push_back(dir.file("PICTURE.ANS"));
    o.utf8 = c.utf8;
    o.avatar = c.avatar;
    PtyProgram program(o);
    ASSERT_TRUE(program.wait_for("[sent]")) << c.name << "\n" << program.last_failure();
    ASSERT_TRUE(program.wait_reply()) << program.last_failure();
    const std::string& out = program.output();
    EXPECT_EQ(out.find('\x1b') != std::string::npos, c.escapes) << c.name;
    EXPECT_TRUE(!c.utf8 || valid_utf8(out)) << c.name;
    if (c.escapes || c.avatar) {
      EXPECT_TRUE(program.screen().contains("♦ gems ☺ agents ▲ peaks ♠ woods █")) << c.name << "\n" << program.screen().dump();
      EXPECT_EQ(program.screen().cell(1, 1).fg, 14) << c.name;
      EXPECT_EQ(compare_with_dump(program.screen(), dir.file("1.txt")), "") << c.name;
    } else {
      EXPECT_NE(out.find("♦ gems ☺ agents ▲ peaks ♠ woods █"), std::string::npos) << c.name;
    }
    program.type("z");
    EXPECT_EQ(program.wait_exit(), 10) << c.name;
  }
}

// A caller without ANSI who asked for UTF-8 gets every byte in UTF-8: the
// program's own text and glyphs as well as files.
TEST(DoorOutput, PlainCallerInUtf8GetsNoRawCodePageBytes) {
  TempDir dir;
  dir.write("DOOR.SYS", lines(52, {{1, "COM1:"}, {2, "38400"}, {4, "3"}, {10, "John Caller"}, {18, "3600"},
                                   {19, "60"}, {20, "NG"}}));
  dir.write("XYBOR.CFG", "RemoteCharset UTF-8\r\n");
  ProgramOptions o = probe(dir, "steps", dir.path());
  o.utf8 = true;
  PtyProgram program(o);
  for (int step = 1; step <= 12; ++step) {
    ASSERT_TRUE(wait_file(dir.file(std::to_string(step) + ".txt"))) << step;
    ASSERT_TRUE(program.wait_reply()) << program.last_failure();
    program.type("n");
  }
  EXPECT_EQ(program.wait_exit(), 10);
  const std::string& out = program.output();
  EXPECT_TRUE(valid_utf8(out));
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_NE(out.find("░░░"), std::string::npos);  // the box's row of 0xB0
  EXPECT_NE(out.find("☺☻♥"), std::string::npos);
}

}  // namespace
