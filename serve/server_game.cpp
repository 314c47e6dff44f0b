// A call's game: a free node handed out, the game process started on it
// (game.h), its screen carried to the caller and its end seen to: asked to
// end through the door's own hang-up, killed when it does not, reaped, the
// account's agent recorded and the caller told how it ended.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/clock.h"
#include "platform/door/nodelock.h"
#include "serve/game.h"
#include "serve/log.h"
#include "serve/server.h"

namespace serve {

namespace {

using platform::now_ms;

// How the game's process ended, for the log.
std::string exit_text(int status) {
  return WIFEXITED(status)     ? "errorlevel " + std::to_string(WEXITSTATUS(status))
         : WIFSIGNALED(status) ? std::string("signal ") + strsignal(WTERMSIG(status))
                               : "status " + std::to_string(status);
}

// The caller's last words when the game ended by itself.
std::string goodbye_text(const std::string& account, int status) {
  bool normal = WIFEXITED(status) && WEXITSTATUS(status) == 10;
  std::string words = "\x1b[0m\x1b[2J\x1b[H\r\n\r\n";
  if (normal)
    words += "  \x1b[1;33mThank you for playing Xybor, " + account +
             ".\x1b[0m\r\n\r\n  Your agent is saved. Goodbye, and good hunting.\r\n\r\n";
  else
    words += "  \x1b[1;31mThe game ended unexpectedly.\x1b[0m The sysop will find it in the log.\r\n"
             "  Please call again.\r\n\r\n";
  return words;
}

}  // namespace

bool Server::node_busy(int node) const {
  for (const auto& [id, c] : calls_)
    if (c->node == node && c->pid > 0) return true;
  return false;
}

int Server::free_node() const {
  for (int n = 1; n <= settings_.nodes; ++n)
    if (!node_busy(n) && od::node_lock_holder(".", n) == 0) return n;
  return 0;
}

void Server::hand_out_node(Call& c) {
  if (!agent_is_the_accounts(c)) return;
  int node = free_node();
  if (!node) {
    log_line(0, "No node for " + c.account + " (" + c.what + "): all " + std::to_string(settings_.nodes) +
                    " are in use");
    close_line(c,
               "\r\n  All " + std::to_string(settings_.nodes) +
                   " nodes are in use. Please call again later. Goodbye.\r\n",
               "no free node");
    return;
  }
  GameCall g;
  g.node = node;
  g.name = c.account;
  g.account_number = accounts_.number(c.account);
  g.utf8 = c.utf8;
  g.minutes = settings_.minutes;
  GameProcess p;
  std::string error;
  if (!start_game(program_, g, p, error)) {
    log_line(node, "Cannot start the game for " + c.account + ": " + error);
    close_line(c, "\r\n  The game cannot start just now. Please call again later.\r\n", "game did not start");
    return;
  }
  ++c.tries;
  c.node = node;
  c.pid = p.pid;
  c.game_fd = p.fd;
  c.console_fd = p.console_fd;
  c.game_spoke = false;
  c.from_game = od::TelnetFilter();
  c.phase = Phase::play;
  // The game starts on a clean screen in the PC's colours, told the window.
  send_text(c, "\x1b[0m\x1b[2J\x1b[H");
  c.game_cols = c.game_rows = 0;
  window_to_game(c);
  log_line(node, c.account + " plays (" + c.what + ", " + (c.utf8 ? "UTF-8" : "CP437") + "), process " +
                     std::to_string(p.pid));
}

void Server::end_game(Call& c, const std::string& words) {
  if (c.pid <= 0 || c.phase == Phase::ending) return;
  // The game's own hang-up path: SIGHUP is a lost carrier to the door, which
  // saves the agent and ends.
  c.end_words = words;
  c.phase = Phase::ending;
  c.deadline_ms = now_ms() + kEndingMs;
  kill(c.pid, SIGHUP);
}

void Server::game_event(Call& c, short revents) {
  if (c.game_fd < 0) return;
  if (revents & POLLOUT) {
    ssize_t n = send(c.game_fd, c.to_game.data(), c.to_game.size(), MSG_NOSIGNAL);
    if (n > 0) c.to_game.erase(0, static_cast<size_t>(n));
  }
  if (revents & (POLLIN | POLLHUP | POLLERR)) {
    if (c.caller_gone || c.phase == Phase::ending)
      drain_game(c);
    else
      read_game(c);
  }
}

// Nobody sees the game's screen any more: it is read and let go, so that
// the game is never stuck writing while it saves the agent and ends.
void Server::drain_game(Call& c) {
  char sink[16384];
  ssize_t n = read(c.game_fd, sink, sizeof sink);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
    close(c.game_fd);
    c.game_fd = -1;
  }
}

void Server::read_game(Call& c) {
  char buf[16384];
  for (;;) {
    if (c.out.size() > kOutLimit) return;  // the caller reads slowly: the game waits
    ssize_t n = read(c.game_fd, buf, sizeof buf);
    if (n > 0) {
      c.game_spoke = true;
      if (c.phase == Phase::play) send_game_bytes(c, std::string_view(buf, static_cast<size_t>(n)));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
    // End of the game's line: it is ending; its exit is reaped.
    close(c.game_fd);
    c.game_fd = -1;
    break;
  }
  flush(c);
}

void Server::game_ended(Call& c, int status) {
  // What the game said last still goes to the caller.
  if (c.game_fd >= 0) {
    if (c.phase == Phase::play) read_game(c);
    close(c.game_fd);
    c.game_fd = -1;
  }
  console_closed(c);
  int node = c.node;
  c.pid = -1;
  log_line(node, "free; the game of " + c.account + " ended with " + exit_text(status));
  if (c.game_spoke) record_agent(c);
  // A second login of the account waited for this call to end.
  for (auto& [id, other] : calls_)
    if (other->phase == Phase::waiting && other->waiting_for == c.id) {
      other->waiting_for = 0;
      hand_out_node(*other);
    }
  bool never_started = !c.game_spoke && WIFEXITED(status) && WEXITSTATUS(status) == 1;
  c.node = 0;
  if (c.caller_gone) {
    c.phase = Phase::closing;
    c.deadline_ms = 0;
    return;
  }
  if (never_started && !stopping_ && od::node_lock_holder(".", node) > 0 && c.tries < 3) {
    // A BBS door took the node between the test and the game's own lock.
    hand_out_node(c);
    return;
  }
  close_line(c, c.end_words.empty() ? goodbye_text(c.account, status) : c.end_words, "the game ended");
}

void Server::reap() {
  for (;;) {
    int status = 0;
    pid_t pid = waitpid(-1, &status, WNOHANG);
    if (pid <= 0) return;
    for (auto& [id, c] : calls_)
      if (c->pid == pid) {
        game_ended(*c, status);
        break;
      }
  }
}

}  // namespace serve
