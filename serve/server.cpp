// The server itself: its start (signals, the wake pipe, the password
// workers, the SSH server, the control socket, the ports), the loop that
// polls every line and hands each event to its call, the timers of the
// calls' phases, and the stop: on SIGTERM or SIGINT every caller is told,
// every game asked to save its agent and end, and the loop runs until the
// last line has closed.
#include "serve/server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/clock.h"
#include "serve/log.h"
#include "serve/private_file.h"
#include "serve/ssh.h"
#include "serve/web_page.h"

namespace serve {

namespace {

// Set by the handler and read by run() at the top of each pass; the handler itself does no
// shutdown work.
volatile sig_atomic_t g_stop = 0;
int g_wake_fd = -1;

// The byte written to the pipe makes poll return even when the signal lands between the test of
// g_stop and the poll. SIGCHLD sets no flag: the wake alone leads woken() to reap(). errno is put
// back so that the interrupted code still sees its own error.
void on_signal(int sig) {
  if (sig == SIGTERM || sig == SIGINT) g_stop = 1;
  int saved = errno;
  if (g_wake_fd >= 0) {
    char b = static_cast<char>(sig);
    ssize_t ignored = write(g_wake_fd, &b, 1);
    (void)ignored;
  }
  errno = saved;
}

void catch_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGCHLD, &sa, nullptr);
  // Writing to a socket whose other end has closed then fails with EPIPE instead of ending the
  // process.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGHUP, SIG_IGN);  // the sysop's terminal closing does not end the callers' games
}

// Who a polled descriptor is: a call's side, or one of the server's own.
constexpr int kListener = -1;  // side: the listener's index
// Negative, so that they cannot meet a call's id, which counts up from 1; -3 and below belong to
// the control socket.
constexpr int kWake = -2;
constexpr int kCaller = 0, kGame = 1;  // the sides of a call; 2 its console (server_control.cpp)

}  // namespace

// lines_ reads the member settings_, not the parameter, which has been moved from; this holds
// because settings_ is declared before lines_ in the class.
Server::Server(Settings settings, std::string program)
    : settings_(std::move(settings)),
      program_(std::move(program)),
      lines_(kMaxCalls, settings_.lines_per_address, settings_.own_addresses) {}

// The workers stop before the wake pipe closes, since their answers are announced through it.
Server::~Server() {
  stop_password_workers();
  close_listeners();
  for (auto& [id, c] : calls_) {
    if (c->fd >= 0) close(c->fd);
    if (c->game_fd >= 0) close(c->game_fd);
  }
  if (spare_fd_ >= 0) close(spare_fd_);
  if (wake_[0] >= 0) close(wake_[0]);
  if (wake_[1] >= 0) close(wake_[1]);
  g_wake_fd = -1;
}

// Stops at the first step that fails and leaves what is already open to the destructor. The pipe
// comes before the signal handlers, which write to it. Both its ends are non-blocking: a full pipe
// must not hold up a handler, and woken() reads until nothing is left.
bool Server::open(std::string& error) {
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  g_wake_fd = wake_[1];
  catch_signals();
  if (settings_.web_port >= 0 && !find_xterm(error)) return false;
  pc_font_ = settings_.web_port >= 0 && access(kPcFontFile, R_OK) == 0;
  keep_private(kAccountsFile);
  // Servers on other hosts of this game directory count failed logins together.
  ::mkdir("SERVE", 0755);
  // The last byte stays zero, so a name cut to fit is still terminated; if gethostname fails,
  // "host" normally stands.
  char host[256] = "host";
  gethostname(host, sizeof host - 1);
  throttle_.share_failures("SERVE/FAILED.TXT", std::string(host) + ":" + std::to_string(getpid()));
  spare_fd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  start_password_workers();
  if (settings_.ssh_port >= 0) {
    ssh_ = std::make_unique<SshServer>(accounts_, throttle_, *this);
    if (!ssh_->start("SSHHOST.KEY", error)) return false;
  }
  if (!open_control(error)) return false;
  if (!open_listeners(error)) return false;
  log_account_problems();
  return true;
}

// A write that fails because the pipe is full loses nothing: the bytes already in it will wake the
// loop.
void Server::wake() {
  char b = 0;
  ssize_t ignored = write(wake_[1], &b, 1);
  (void)ignored;
}

void Server::log_account_problems() {
  std::string problems = accounts_.take_problems();
  // The last character is cut off; the test for empty keeps size() - 1 from wrapping round.
  if (!problems.empty()) log_line(0, "Accounts: " + problems.substr(0, problems.size() - 1));
}

// g_stop stays set, so run() calls this on each later pass; stopping_ lets the work happen once.
// Calls with a game process are told and their game is ended, the others are closed, and those
// already closing are left as they are. The entries leave calls_ later, in close_finished_lines.
void Server::begin_shutdown() {
  if (stopping_) return;
  stopping_ = true;
  log_line(0, "Serve: stopping (signal); callers are told and their games saved");
  close_listeners();
  for (auto& [id, c] : calls_) {
    if (c->pid > 0) {
      send_text(*c, "\x1b[0m\r\n\r\n  \x1b[1;31mThe system is shutting down now.\x1b[0m Your agent is being saved.\r\n");
      flush(*c);
      end_game(*c,
               "\x1b[0m\r\n  Your agent is saved. The system is down for a while; please call again later.\r\n");
    } else if (c->phase != Phase::closing) {
      close_line(*c, "\x1b[0m\r\n\r\n  The system is shutting down now. Please call again later.\r\n",
                 "the server stopped");
    }
  }
  if (ssh_) ssh_->stop_accepting();
}

void Server::tick(long now) {
  bool busy = lines_.near_full();
  if (ssh_) ssh_->set_busy(busy);
  if (now - problems_checked_ms_ >= 1000) {
    problems_checked_ms_ = now;
    log_account_problems();
  }
  // Each test reads the phase afresh, so a call moved on by one test can be taken up by a later
  // one in the same pass.
  for (auto& [id, cp] : calls_) {
    Call& c = *cp;
    if (c.phase == Phase::detect && now >= c.deadline_ms) detected(c, false);
    if (c.phase == Phase::rlogin && now >= c.deadline_ms) rlogin_refuse(c, "the start-up was cut short");
    if (c.transport == Transport::rlogin && c.phase == Phase::play) rlogin_window(c);  // a size the game awaits
    // With the lines nearly full, a web call begun at 5000 is closed from 15000 on, even if its
    // own deadline is later.
    if (c.phase == Phase::http && (now >= c.deadline_ms || (busy && now >= c.started_ms + kBusyHttpMs)))
      close_line(c, "", "no HTTP request");
    if (c.phase == Phase::login && c.login) {
      std::string out;
      c.login->tick(now, out, busy);
      login_step(c, out);
    }
    // The wait ends when the other call has left calls_, not when it starts closing; as lines are
    // erased after tick, that is seen on a later pass.
    if (c.phase == Phase::waiting && calls_.count(c.waiting_for) == 0) {
      c.waiting_for = 0;
      hand_out_node(c);
    }
    if (c.phase == Phase::play && c.bind_pending && c.game_spoke && now >= c.bind_check_ms) {
      c.bind_check_ms = now + kBindCheckMs;
      record_agent(c);
    }
    // pid stays set until the process is reaped. Moving the deadline on keeps the kill and its log
    // line from repeating on every pass, and keeps next_wake from returning a time already past.
    if (c.phase == Phase::ending && c.pid > 0 && now >= c.deadline_ms) {
      log_line(c.node, "the game of " + c.account + " did not end after SIGHUP; killed");
      kill(c.pid, SIGKILL);
      c.deadline_ms = now + kEndingMs;
    }
  }
}

// The earliest time at which tick has work, at most a second ahead. With now 5000 and a deadline
// at 5300 the poll waits 300 ms; a time already past becomes now, which makes the wait 0 and never
// negative.
long Server::next_wake(long now) const {
  long wake = now + 1000;
  if (accept_paused_until_ > now && accept_paused_until_ < wake) wake = accept_paused_until_;
  for (const auto& [id, c] : calls_) {
    if (c->phase == Phase::login && c->login && c->login->wake_ms() > 0 && c->login->wake_ms() < wake)
      wake = c->login->wake_ms();
    // Just the phases that act on deadline_ms count here. An old deadline left in another phase
    // would make each wait 0 and the loop spin.
    if (c->deadline_ms > 0 && c->deadline_ms < wake &&
        (c->phase == Phase::detect || c->phase == Phase::http || c->phase == Phase::rlogin || c->phase == Phase::ending ||
         c->phase == Phase::closing))
      wake = c->deadline_ms;
  }
  return wake < now ? now : wake;
}

void Server::close_finished_lines(long now) {
  for (auto it = calls_.begin(); it != calls_.end();) {
    Call& c = *it->second;
    // A call with a live game process is kept even when its line is finished, so that reap() still
    // finds it. Otherwise unsent output holds the line open until it is sent, the caller is gone
    // or the deadline passes.
    bool done = c.pid <= 0 && c.phase == Phase::closing && (c.out.empty() || c.caller_gone || now >= c.deadline_ms);
    if (done) {
      if (c.fd >= 0) close(c.fd);
      if (c.game_fd >= 0) close(c.game_fd);
      console_closed(c);
      it = calls_.erase(it);
      accept_paused_until_ = 0;  // a descriptor is free again
    } else {
      ++it;
    }
  }
}

// fds and owners are filled in step: the entry at an index in one belongs to the same index in the
// other, and run() relies on it.
void Server::poll_list(long now, std::vector<pollfd>& fds, std::vector<std::pair<int, int>>& owners) {
  fds.clear();
  owners.clear();
  fds.push_back({wake_[0], POLLIN, 0});
  owners.push_back({kWake, 0});
  // While accepting is paused the listeners are left out, since a connection still waiting would
  // make poll return at once.
  for (size_t i = 0; i < listeners_.size() && now >= accept_paused_until_; ++i) {
    fds.push_back({listeners_[i].fd, POLLIN, 0});
    owners.push_back({kListener, static_cast<int>(i)});
  }
  for (auto& [id, c] : calls_) {
    if (c->fd >= 0 && !c->caller_gone) {
      short ev = 0;
      // When more than 65536 bytes wait for the game, the caller is not read until the game has
      // taken some.
      if (c->to_game.size() <= 65536) ev |= POLLIN;
      // Asked for only with output waiting, as a writable socket would otherwise end every poll
      // immediately.
      if (!c->out.empty()) ev |= POLLOUT;
      fds.push_back({c->fd, ev, 0});
      owners.push_back({id, kCaller});
    }
    if (c->game_fd >= 0) {
      short ev = 0;
      // The game rests while its caller is slow to take output; once the caller is gone it is read
      // regardless, so that it does not block on a full socket.
      if (c->out.size() <= kOutLimit || c->caller_gone) ev |= POLLIN;
      if (!c->to_game.empty()) ev |= POLLOUT;
      fds.push_back({c->game_fd, ev, 0});
      owners.push_back({id, kGame});
    }
  }
  control_fds(fds, owners);
}

void Server::woken() {
  char buf[64];
  // Emptied before the queues are taken: news that comes in afterwards leaves a new byte and so
  // another wake.
  while (read(wake_[0], buf, sizeof buf) > 0) {
  }
  reap();
  take_arrivals();
  take_window_news();
  take_finished_jobs();
}

void Server::event(int id, int side, short revents) {
  if (id == kWake) {
    woken();
  } else if (id == kListener) {
    if (static_cast<size_t>(side) < listeners_.size()) accept_on(listeners_[static_cast<size_t>(side)]);
  } else if (id <= -3 || side == 2) {
    control_event(id, side, revents);
  } else if (auto it = calls_.find(id); it != calls_.end()) {
    if (side == kCaller)
      caller_event(*it->second, revents);
    else
      game_event(*it->second, revents);
  }
}

// Timers run first, then finished lines are closed, and the poll list is built last, so that it
// holds no descriptor closed in this pass. While stopping, the loop goes on until calls_ is empty.
int Server::run() {
  std::vector<pollfd> fds;
  std::vector<std::pair<int, int>> owners;  // (call id, 0 caller / 1 game / 2 console); -1 listener, -2 wake,
                                            // -3 control socket, -4 a control connection (its descriptor)
  for (;;) {
    if (g_stop) begin_shutdown();
    long now = platform::now_ms();
    tick(now);
    control_tick(now);
    close_finished_lines(now);
    if (stopping_ && calls_.empty()) break;

    poll_list(now, fds, owners);
    int timeout = static_cast<int>(next_wake(now) - now);
    int ready = poll(fds.data(), fds.size(), timeout);
    if (ready < 0 && errno != EINTR) {
      log_line(0, std::string("Serve: poll failed: ") + std::strerror(errno));
      break;
    }
    // An interrupted poll also comes here, and the next pass looks at g_stop.
    if (ready <= 0) continue;
    for (size_t i = 0; i < fds.size(); ++i)
      if (fds[i].revents) event(owners[i].first, owners[i].second, fds[i].revents);
  }
  if (ssh_) ssh_->stop();
  close_control();
  log_line(0, "Serve: stopped");
  return 0;
}

}  // namespace serve
