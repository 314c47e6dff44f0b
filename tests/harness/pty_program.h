// A program under a pseudo-terminal of 80 x 24, seen as a caller sees it:
// keys are typed into it, what it prints is decoded into a Screen, and waits
// are bounded; a wait that times out says what the screen showed.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/harness/screen.h"
#include "tests/harness/wait_reports.h"

namespace harness {

struct ProgramOptions {
  std::string path;
  std::vector<std::string> args;  // after argv[0], which is the path
  // "NAME=value" added to the environment (replacing NAME), "NAME" alone takes
  // NAME out of it; TERM is "ansi" unless set here.
  std::vector<std::string> env;
  std::string cwd;               // "" the current directory
  std::vector<int> keep_fds;     // descriptors the child inherits as they are
  bool avatar = false;           // decode the output as AVATAR/0
  bool utf8 = false;             // decode the output as UTF-8
  // Answer the program's terminal queries (ESC[6n cursor position, ESC[c) as a
  // caller's terminal does.
  bool answer_queries = true;
  // The program reports its waits for input on a pipe the harness gives it
  // (XYBOR_KEYWAIT_FD, tests/harness/wait_reports.h), as the test build of
  // the game does: wait_reply() then waits for its report.
  bool report_waits = false;
  // Milliseconds more after each reported reply, for what the program's
  // answer sets off outside it: a file system shared by two hosts shows
  // one host's writes on the other only after a while.
  int reply_settle_ms = 0;
};

// The program runs in its own session with the pseudo-terminal as its
// controlling terminal (cooked mode, echo on, until the program changes it),
// default signal handling, and no descriptors of the test's beyond keep_fds.
// A program that cannot be started throws std::runtime_error naming the path.
class PtyProgram {
 public:
  explicit PtyProgram(ProgramOptions options);
  ~PtyProgram();  // ends the program if it still runs
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  // Writes the keys as the caller's terminal sends them; output that arrives
  // meanwhile is read so that neither side blocks. A failure (hung up, or the
  // program reads nothing for seconds) shows in last_failure().
  void type(std::string_view keys);
  // Waits until the text shows anywhere on the screen; false on timeout, with
  // last_failure() telling what the screen showed.
  bool wait_for(std::string_view utf8, int timeout_ms = 5000);
  // Waits until nothing arrives for quiet_ms (at once when the program has
  // closed its terminal); false when it never settles.
  bool wait_quiet(int quiet_ms = 150, int timeout_ms = 5000);
  // Waits until the program has taken every key typed and waits for the
  // next one, with all it printed meanwhile read: the command loop clears
  // the keyboard buffer before it reads a key, so a key typed while it still
  // works on the last is lost. A program that reports its waits
  // (report_waits) has come back when its last report is a wait for a key
  // that has read every byte typed and sent no more than has arrived; true
  // at once when the terminal is closed. For any other program, where its
  // state can be read (/proc/PID/syscall, the kit's key wait is the only
  // poll that blocks on the line) this waits for the key wait itself,
  // elsewhere for output after the keys and a quiet pause.
  bool wait_reply(int timeout_ms = kReplyTimeoutMs);
  // A reporting program's wait has begun that is a pause (od_kernel), not a
  // wait for a key, with every byte typed read and every byte sent arrived.
  bool wait_pause(int timeout_ms = kReplyTimeoutMs);
  // Long enough for the slowest answer on a loaded machine: only a failure
  // waits it out.
  static constexpr int kReplyTimeoutMs = 30000;
  // Waits for the program to end; its exit code, or -1 on timeout, 128+N on signal N.
  int wait_exit(int timeout_ms = 5000);
  bool running();
  // Closes the master side, as a lost carrier: the program gets SIGHUP, reads
  // end and writes fail. The screen stays as it was.
  void hang_up();

  const Screen& screen();
  const std::string& output() const;  // every byte received so far
  const std::string& last_failure() const;  // of the last wait or type()
  int pid() const;
  // The reports of a program that gives them (nullptr otherwise), for a
  // caller on another line of the same program (a DOOR32 socket).
  WaitReports* wait_reports() { return reports_.get(); }
  // Keeps reading the program's terminal and its reports for up to
  // timeout_ms, returning early when something arrived.
  void pump_for(int timeout_ms) { pump(timeout_ms); }

 private:
  bool pump(int timeout_ms);  // true when output or a report arrived
  bool wait_report(bool key, int timeout_ms);
  bool reported(bool key) const;  // the last report is such a wait, caught up
  std::string report_state() const;  // for a failure
  enum class KeyWait { waiting, busy, unknown };
  KeyWait key_wait() const;
  bool typed_keys_taken() const;  // no typed byte left unread on the program's side
  bool read_available();
  void write_all(std::string_view bytes);
  bool reap(bool block);
  void fail(std::string what);

  ProgramOptions options_;
  int master_ = -1;
  int pid_ = -1;
  int status_ = -1;
  bool reaped_ = false;
  bool eof_ = false;  // every slave descriptor closed: nothing more can arrive
  std::string output_;
  std::size_t typed_at_ = 0;  // output_.size() when type() last wrote
  unsigned long long typed_ = 0;  // every byte written to the terminal
  std::unique_ptr<WaitReports> reports_;
  std::string terminal_id_;  // the program's side, as its reports name it
  std::string failure_;
  Screen screen_;
};

}  // namespace harness
