/*
 * Starts a program on a pseudo-terminal of 24 rows by 80 columns, types keys to it and waits for
 * its answers. Bytes from the master side go through read_available(), which appends them to
 * output_ and feeds them to the screen in the chosen encoding. The waits are built on that and on
 * pump(), and there is no reader thread, so output is taken in only while a method is being
 * called. eof_ and a master_ of -1 both mean that the line is over, and the wait loops test them
 * because pump() then returns at once. Failures after the start are not thrown but kept as text in
 * failure_.
 */
#include "tests/harness/pty_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

extern char** environ;

namespace harness {
namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll() takes a negative timeout as "wait for ever". Fractions are cut off:
// 0.9 ms left gives 0.
int ms_left(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

// Without a '=' find() gives npos and the whole entry is the name, which is how a bare "NAME"
// works as a removal.
std::string env_name(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// The parent's environment with the test's additions and removals.
std::vector<std::string> child_environment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.emplace_back(*e);
  bool term_given = false;
  for (const std::string& change : changes) {
    const std::string name = env_name(change);
    term_given = term_given || name == "TERM";
    // The old entry goes first, so a name appears once and the last change wins: "A=1" then "A=2"
    // leaves A=2, and a final "A" leaves no A at all.
    std::erase_if(env, [&](const std::string& e) { return env_name(e) == name; });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  // The parent's own TERM is not passed on unless the test mentions TERM. A bare "TERM" counts as
  // mentioned and leaves the variable unset.
  if (!term_given) {
    std::erase_if(env, [](const std::string& e) { return env_name(e) == "TERM"; });
    env.emplace_back("TERM=ansi");
  }
  return env;
}

// The pointers borrow from the strings, so the vector must outlive them and stay unchanged until
// the exec. The closing null is what execve() needs to find the end.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// The last bytes received, with escapes and controls spelled out.
std::string tail(const std::string& output, std::size_t max) {
  const std::size_t from = output.size() > max ? output.size() - max : 0;
  std::string out;
  for (std::size_t i = from; i < output.size(); ++i) {
    const auto b = static_cast<unsigned char>(output[i]);
    if (b == 0x1B) {
      out += "\\e";
    } else if (b == '\\') {
      out += "\\\\";
    } else if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
    } else {
      static const char* hex = "0123456789abcdef";
      out += "\\x";
      // High half first: byte 0x0D gives digits 0 and 13, shown as \x0d.
      out += hex[b >> 4];
      out += hex[b & 15];
    }
  }
  return out;
}

// Crosses the pipe as raw bytes, which works because both ends are the same program image after
// the fork.
struct StartError {
  int stage;  // 1 entering the directory, 2 starting the program
  int error;
};

// errno is saved before the write can change it. _exit() skips the exit handlers and stdio buffers
// that the fork copied from the parent.
[[noreturn]] void report_and_exit(int report, int stage) {
  const StartError e{stage, errno};
  ssize_t ignored = write(report, &e, sizeof e);
  (void)ignored;
  _exit(127);
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void start_child(const ProgramOptions& options, char** argv, char** envp, int report) {
  // A blocked signal mask and ignored signals survive an exec, so without this reset the program
  // would inherit the test runner's settings.
  sigset_t all;
  sigemptyset(&all);
  sigprocmask(SIG_SETMASK, &all, nullptr);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
  }
  // Every descriptor but the terminal and keep_fds closes on exec (the
  // report pipe too, which tells the parent the exec went through).
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int fd = 3; fd < 4096; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  // Runs after the sweep above, since it clears the flag the sweep set. The report pipe is left
  // out: if it stayed open across the exec, the parent would go on waiting for its end.
  for (int fd : options.keep_fds) {
    if (fd > 2 && fd != report) fcntl(fd, F_SETFD, 0);
  }
  // Done before execve(), so a relative program path is looked up from the new directory.
  if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) report_and_exit(report, 1);
  execve(options.path.c_str(), argv, envp);
  report_and_exit(report, 2);
}

}  // namespace

// Returns once the exec has succeeded and throws if the program could not be started. A
// constructor that throws gets no destructor call, so each failing path cleans up by itself.
PtyProgram::PtyProgram(ProgramOptions options)
    : options_(std::move(options)), screen_(24, 80) {
  if (options_.report_waits) {
    reports_ = std::make_unique<WaitReports>();
    options_.env.push_back(reports_->env());
    options_.keep_fds.push_back(reports_->program_end());
  }
  // The argument and environment arrays are built before the fork because the child may not
  // allocate memory. The path doubles as argv[0].
  std::vector<std::string> arg_strings{options_.path};
  arg_strings.insert(arg_strings.end(), options_.args.begin(), options_.args.end());
  std::vector<std::string> env_strings = child_environment(options_.env);
  std::vector<char*> argv = pointers(arg_strings);
  std::vector<char*> envp = pointers(env_strings);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0)
    throw std::system_error(errno, std::generic_category(), "pipe for " + options_.path);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(screen_.rows());
  size.ws_col = static_cast<unsigned short>(screen_.cols());
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) {
    // Saved first, as close() may overwrite errno.
    const int error = errno;
    close(report[0]);
    close(report[1]);
    throw std::system_error(error, std::generic_category(), "forkpty for " + options_.path);
  }
  if (pid_ == 0) start_child(options_, argv.data(), envp.data(), report[1]);

  // The parent's copy of the write end must go, or the read below would never see the pipe close.
  close(report[1]);
  if (reports_) reports_->close_program_end();
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  char slave[128];
  struct stat st {};
  // Names the terminal by device number, for example tty:136:3 for major 136 and minor 3.
  // reported() uses this name to pick this terminal's tally out of a report.
  if (ptsname_r(master_, slave, sizeof slave) == 0 && stat(slave, &st) == 0)
    terminal_id_ = "tty:" + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
  // read_available() reads until EAGAIN, so a blocking master would hang it.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  StartError error{};
  ssize_t n;
  do {
    // Blocks until the child execs or fails. Close-on-exec makes a successful exec read as 0
    // bytes; a failure arrives as a whole StartError.
    n = read(report[0], &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  if (n == static_cast<ssize_t>(sizeof error)) {
    reap(true);
    close(master_);
    master_ = -1;
    throw std::runtime_error(
        (error.stage == 1 ? "cannot enter " + options_.cwd + " to start " + options_.path
                          : "cannot start " + options_.path) +
        ": " + std::strerror(error.error));
  }
}

// Nothing is signalled once the child is reaped, because its pid may by then belong to another
// process.
PtyProgram::~PtyProgram() {
  if (!reaped_) {
    // The program leads its own process group: whatever it started goes too.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    reap(true);
  }
  if (master_ >= 0) close(master_);
}

// Records the message with a picture of the screen and the last 200 bytes; the caller still has to
// return its own failure value. Each wait clears the text when it starts, so it describes the
// latest call.
void PtyProgram::fail(std::string what) {
  failure_ = std::move(what) + "\n" + screen_.dump() + "last bytes received: \"" +
             tail(output_, 200) + "\"\n";
}

// Takes everything that is ready without waiting, and returns whether anything new came from the
// terminal or the wait reports.
bool PtyProgram::read_available() {
  bool got = reports_ && reports_->read_available();
  char buf[4096];
  while (master_ >= 0 && !eof_) {
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
      got = true;
      const std::string_view bytes(buf, static_cast<std::size_t>(n));
      output_.append(bytes);
      if (options_.avatar) {
        screen_.feed_avatar(bytes);
      } else if (options_.utf8) {
        screen_.feed_utf8(bytes);
      } else {
        screen_.feed(bytes);
      }
      const std::string replies = screen_.take_replies();
      // write_all() may call back into read_available() when the line is full. That is in order
      // because this chunk has already been stored and drawn. The replies also count in typed_, as
      // the program receives them like keys.
      if (options_.answer_queries && !replies.empty()) write_all(replies);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      break;
    } else {
      eof_ = true;  // EIO once the program's side is closed everywhere
    }
  }
  return got;
}

// Waits for one arrival and takes it in. False means that the time ran out or the line was already
// over; true can also mean that the line has just ended, so callers check eof_.
bool PtyProgram::pump(int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (master_ >= 0 && !eof_) {
    // poll() skips an entry whose descriptor is -1, so the array serves with or without reports.
    pollfd p[2] = {{master_, POLLIN, 0}, {reports_ ? reports_->fd() : -1, POLLIN, 0}};
    const int r = poll(p, 2, ms_left(deadline));
    if (r > 0) return read_available() || eof_;
    if (r == 0 || errno != EINTR) return false;
  }
  return false;
}

void PtyProgram::write_all(std::string_view bytes) {
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (!bytes.empty()) {
    if (master_ < 0) {
      fail("cannot type after the line was hung up");
      return;
    }
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      // Counts the bytes the terminal accepted, including those of a partial write; reported()
      // compares this with what the program says it received.
      typed_ += static_cast<unsigned long long>(n);
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      if (Clock::now() >= deadline) {
        fail("typing timed out: the program reads no input");
        return;
      }
      // The program may be blocked writing to us: read while we wait.
      pollfd p{master_, POLLIN | POLLOUT, 0};
      if (poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) read_available();
    } else {
      fail(std::string("cannot type: ") + std::strerror(errno));
      return;
    }
  }
}

// Pending output is read first, so that growth beyond typed_at_ is output that came after the
// keys. A typing failure shows in last_failure() only until the next wait clears it.
void PtyProgram::type(std::string_view keys) {
  failure_.clear();
  read_available();
  typed_at_ = output_.size();
  write_all(keys);
}

// Linux shows a blocked process's system call number and its arguments in this file, or "running".
// The first argument of poll is its descriptor array: a null one is a mere sleep and counts as
// busy, as does blocking in any other call.
PtyProgram::KeyWait PtyProgram::key_wait() const {
  if (pid_ <= 0 || reaped_) return KeyWait::unknown;
  std::ifstream in("/proc/" + std::to_string(pid_) + "/syscall");
  std::string nr, fds;
  if (!(in >> nr)) return KeyWait::unknown;
  if (nr == "running") return KeyWait::busy;
  in >> fds;
  const long number = std::strtol(nr.c_str(), nullptr, 10);
  bool poll_call = false;
#ifdef SYS_poll
  poll_call = poll_call || number == SYS_poll;
#endif
#ifdef SYS_ppoll
  poll_call = poll_call || number == SYS_ppoll;
#endif
  return poll_call && fds != "0x0" ? KeyWait::waiting : KeyWait::busy;
}

// Opens the program's side of the terminal and asks how many input bytes are unread. When that
// cannot be found out the answer is true, so that wait_reply() is not held up until its timeout.
bool PtyProgram::typed_keys_taken() const {
  if (master_ < 0) return true;
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) return true;
  const int fd = open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return true;
  int unread = 0;
  const bool known = ioctl(fd, FIONREAD, &unread) == 0;
  close(fd);
  return !known || unread == 0;
}

// A report counts only if it is of the wanted kind and both directions have caught up. With 5
// bytes typed and 4 received it is older than the last key; with 150 bytes sent and 120 read here,
// 30 are still on their way.
bool PtyProgram::reported(bool key) const {
  const WaitReport* last = reports_ ? reports_->latest() : nullptr;
  if (last == nullptr || last->key != key) return false;
  const LineTally mine = last->on(terminal_id_);
  return mine.received >= typed_ && output_.size() >= mine.sent;
}

std::string PtyProgram::report_state() const {
  if (!reports_ || reports_->count() == 0) return "no wait reported yet";
  return "the last report: \"" + reports_->last_line() + "\" (this terminal " + terminal_id_ + ": " +
         std::to_string(typed_) + " bytes typed, " + std::to_string(output_.size()) + " received)";
}

bool PtyProgram::wait_report(bool key, int timeout_ms) {
  failure_.clear();
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    read_available();
    if (eof_ || master_ < 0) return true;
    if (reported(key)) {
      // Goes on reading for the settle time, to take in output that follows the report. The line
      // is tested too, since pump() on a closed one would make this loop spin.
      const auto settled = Clock::now() + std::chrono::milliseconds(options_.reply_settle_ms);
      while (Clock::now() < settled && master_ >= 0 && !eof_) pump(ms_left(settled));
      return true;
    }
    if (Clock::now() >= deadline) {
      fail(std::string("the program did not come back to ") + (key ? "wait for a key" : "a pause") + " within " +
           std::to_string(timeout_ms) + " ms; " + report_state());
      return false;
    }
    pump(ms_left(deadline));
  }
}

bool PtyProgram::wait_pause(int timeout_ms) {
  if (!reports_) {
    failure_.clear();
    fail("wait_pause needs a program that reports its waits (report_waits)");
    return false;
  }
  return wait_report(false, timeout_ms);
}

// Uses the best evidence there is: the program's own reports, else the system call it is blocked
// in, else a pause in its output. A line that has ended counts as a reply, so true does not prove
// that the program still runs.
bool PtyProgram::wait_reply(int timeout_ms) {
  if (reports_) return wait_report(true, timeout_ms);
  failure_.clear();
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::milliseconds(timeout_ms);
  bool seen_busy = false;
  for (;;) {
    read_available();
    if (eof_ || master_ < 0) return true;
    const KeyWait state = key_wait();
    if (state == KeyWait::unknown) {
      // Output after the keys, then a pause.
      while (output_.size() == typed_at_ && ms_left(deadline) > 0 && pump(ms_left(deadline))) {
      }
      // The pause must fit into the time left: with less than 150 ms remaining this fails unless
      // the line ends.
      return wait_quiet(150, std::max(ms_left(deadline), 1));
    }
    if (state == KeyWait::busy) {
      seen_busy = true;
    } else {
      // Waiting for a key: after the program woke for the keys, answered them,
      // or had time to take keys that changed nothing.
      const bool answered = seen_busy || output_.size() > typed_at_ ||
                            Clock::now() - start > std::chrono::milliseconds(250);
      // One look is not enough, as the program may be between two steps of its answer. The keys
      // must be gone from the line, 20 ms must pass without output, and the program must still be
      // waiting afterwards.
      if (answered && typed_keys_taken() && !pump(20) && key_wait() == KeyWait::waiting) return true;
    }
    if (Clock::now() >= deadline) {
      fail("the program did not come back to wait for a key within " + std::to_string(timeout_ms) + " ms");
      return false;
    }
    // A short wait, because the program can change between busy and waiting without sending
    // anything.
    pump(5);
  }
}

// Text already on the screen succeeds at once, even if it was there before the last keys. The
// screen is tested before the end of the line, so text in the program's last output still counts.
bool PtyProgram::wait_for(std::string_view utf8, int timeout_ms) {
  failure_.clear();
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  read_available();
  while (!screen_.contains(utf8)) {
    if (eof_ || master_ < 0) {
      fail("the program's terminal closed before \"" + std::string(utf8) + "\" showed");
      return false;
    }
    if (Clock::now() >= deadline) {
      fail("timed out after " + std::to_string(timeout_ms) + " ms waiting for \"" +
           std::string(utf8) + "\"");
      return false;
    }
    pump(ms_left(deadline));
  }
  return true;
}

bool PtyProgram::wait_quiet(int quiet_ms, int timeout_ms) {
  failure_.clear();
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  read_available();
  for (;;) {
    if (eof_ || master_ < 0) return true;
    const int left = ms_left(deadline);
    const int wait = std::min(quiet_ms, left);
    // Only a full quiet_ms counts. Near the deadline the wait is cut short, so asking for 150 ms
    // of quiet within 100 ms fails unless the line ends.
    if (!pump(wait) && wait >= quiet_ms) return true;
    if (Clock::now() >= deadline) {
      fail("output never paused for " + std::to_string(quiet_ms) + " ms within " +
           std::to_string(timeout_ms) + " ms");
      return false;
    }
  }
}

// Asks for the child's status at most once successfully; after that the pid is not waited for
// again.
bool PtyProgram::reap(bool block) {
  if (reaped_) return true;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) {
    status_ = status;
    reaped_ = true;
  } else if (r < 0 && errno == ECHILD) {
    reaped_ = true;  // reaped elsewhere (SIGCHLD ignored): the status is lost
  }
  return reaped_;
}

// Returns the exit code, or 128 plus the signal number as shells do: death by signal 9 gives 137.
// -1 means failure, with the reason in last_failure().
int PtyProgram::wait_exit(int timeout_ms) {
  failure_.clear();
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!reap(false)) {
    if (Clock::now() >= deadline) {
      fail("the program still runs after " + std::to_string(timeout_ms) + " ms");
      return -1;
    }
    if (master_ >= 0 && !eof_) {
      // Output is read while waiting, since a program blocked on a full terminal could never reach
      // its exit.
      pump(std::min(10, ms_left(deadline)));
    } else {
      // pump() would return at once on a closed line, so this sleep keeps the loop from spinning.
      usleep(2000);
    }
  }
  // What it wrote just before the end may still be on its way through the
  // terminal; it has all come when the master side reports the close.
  const auto drain = Clock::now() + std::chrono::milliseconds(500);
  while (master_ >= 0 && !eof_ && Clock::now() < drain) pump(ms_left(drain));
  if (status_ >= 0 && WIFEXITED(status_)) return WEXITSTATUS(status_);
  if (status_ >= 0 && WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
  fail("the program ended but its exit status was lost (is SIGCHLD ignored?)");
  return -1;
}

// Also collects the status of a program that has ended, which a later wait_exit() then returns.
bool PtyProgram::running() { return !reap(false); }

// Closing the master hangs up the terminal, but the program is not reaped here. The -1 keeps the
// destructor from closing the descriptor twice.
void PtyProgram::hang_up() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

const Screen& PtyProgram::screen() {
  read_available();
  return screen_;
}

// Unlike screen(), this reads nothing new and gives just what earlier calls took in.
const std::string& PtyProgram::output() const { return output_; }
const std::string& PtyProgram::last_failure() const { return failure_; }
int PtyProgram::pid() const { return pid_; }

}  // namespace harness
