// The sysop's view of the server: the control socket (control.h), the list
// of calls, ending a call, a line to every caller, and the chat: the node's
// sysop console (a pseudo-terminal the game draws on and takes the sysop's
// keys from) carried to the sysop's `xybor chat`, which opens the game's
// split-screen chat with the chat key as a console's F1 would.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "serve/control.h"
#include "platform/clock.h"
#include "serve/log.h"
#include "serve/players.h"
#include "serve/server.h"

namespace serve {

namespace {

// The size is tested after each read that still has no newline, so a connection that has sent 513
// bytes without ending its line is closed unanswered.
constexpr size_t kRequestMax = 512;
// Once this much console output waits for a sysop who reads slowly, read_console drops further
// output instead of storing it. The test comes before the append, so the backlog can pass the mark
// by up to one read of 16384 bytes.
constexpr size_t kWatchOutMax = 1 << 20;
constexpr long kRedrawMs = 8000;  // a sysop's line stays this long
constexpr char kChatKey = 0x14;   // Ctrl-T: the console's chat key

// A column of the list: at least width characters and a blank.
std::string pad(const std::string& s, size_t width) {
  // pad("12", 4) gives "12" and three blanks, five characters in all. A longer value is kept whole
  // with one blank after it, which pushes the rest of its row to the right.
  return s.size() >= width ? s + " " : s + std::string(width - s.size() + 1, ' ');
}

}  // namespace

// True does not prove that the socket is open: when another server holds the lock, the server runs
// on without one. False, with error filled in, is for the other failures, and each of those paths
// closes what it had opened.
bool Server::open_control(std::string& error) {
  control_path_ = control_socket_name();
  // The lock says whose the socket is: a socket file without it is left
  // over and taken; with it, another server of this host owns the name and
  // this one goes without.
  std::string lock = control_path_ + ".LCK";
  // A network file system can answer EEXIST to an open that creates while
  // another host creates the same file: the file is there, so it is opened
  // again.
  int held = -1;
  // Five tries at most, 10 ms apart. An error other than EEXIST ends the loop at once.
  for (int tries = 0; tries < 5; ++tries) {
    held = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (held >= 0 || errno != EEXIST) break;
    usleep(10000);
  }
  // l_start and l_len stay zero, which for fcntl means from the first byte to the end of the file.
  // The kernel drops such a lock when the process ends, so a crash leaves no lock behind, only the
  // file.
  flock whole{};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (held < 0 || fcntl(held, F_SETLK, &whole) != 0) {
    // Saved first, since close may change errno.
    int e = errno;
    if (held >= 0) close(held);
    if (e == EAGAIN || e == EACCES) {
      log_line(0, "Serve: " + control_path_ + " belongs to another xybor serve (of a host of this name); this one takes no "
                  "sysop commands");
      return true;
    }
    error = "cannot lock " + lock + ": " + std::strerror(e);
    return false;
  }
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", control_path_.c_str());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = std::string("cannot make the control socket: ") + std::strerror(errno);
    close(held);
    return false;
  }
  // bind fails on a name that exists, even if nobody listens there. This must come after the lock
  // is won, or it would take the socket from a running server.
  unlink(control_path_.c_str());
  // The umask belongs to the whole process, so it is put back straight after bind, before the
  // result is looked at.
  mode_t old = umask(077);  // owner only from the start
  bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  umask(old);
  if (!ok || chmod(control_path_.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
    error = "cannot open the control socket " + control_path_ + ": " + std::strerror(errno);
    close(fd);
    close(held);
    return false;
  }
  control_fd_ = fd;
  control_lock_ = held;
  return true;
}

// The order matters: the socket file goes while the lock is still held. Were the lock let go
// first, a new server could bind its own socket and then have it unlinked here. The lock file
// itself stays on disk.
void Server::close_control() {
  for (auto& [fd, k] : controls_) close(fd);
  controls_.clear();
  if (control_fd_ >= 0) {
    close(control_fd_);
    control_fd_ = -1;
    unlink(control_path_.c_str());
  }
  if (control_lock_ >= 0) {
    close(control_lock_);
    control_lock_ = -1;
  }
}

// fds and owners grow in step, one entry each, and the owner pair is what control_event takes as
// id and side: -3 for the listening socket, -4 with the descriptor for a sysop's connection, a
// call's id with 2 for its console.
void Server::control_fds(std::vector<pollfd>& fds, std::vector<std::pair<int, int>>& owners) {
  if (control_fd_ >= 0) {
    fds.push_back({control_fd_, POLLIN, 0});
    owners.push_back({-3, 0});
  }
  for (auto& [fd, k] : controls_) {
    short ev = POLLIN;
    // Asked for only while output waits; a socket with room is nearly always writable, and poll
    // would otherwise return at once every time.
    if (!k.out.empty()) ev |= POLLOUT;
    fds.push_back({fd, ev, 0});
    owners.push_back({-4, fd});
  }
  for (auto& [id, c] : calls_)
    if (c->console_fd >= 0) {
      fds.push_back({c->console_fd, POLLIN, 0});
      owners.push_back({id, 2});
    }
}

void Server::control_event(int id, int side, short revents) {
  if (id == -3) {
    // Takes every connection queued, until accept4 has no more to give.
    for (;;) {
      int fd = accept4(control_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;
      ucred who{};
      socklen_t len = sizeof who;
      // The kernel vouches for the user at the other end. Only the user this server runs as, or
      // root, may give commands.
      if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &who, &len) != 0 || (who.uid != geteuid() && who.uid != 0)) {
        log_line(0, "Control: refused a connection of user " + std::to_string(who.uid));
        close(fd);
        continue;
      }
      controls_[fd].fd = fd;
    }
  }
  if (id == -4) {
    auto it = controls_.find(side);
    if (it == controls_.end()) return;
    Control& k = it->second;
    bool gone = false;
    if (revents & POLLOUT) {
      // One send for each event. What the socket does not take stays in k.out and is offered at
      // the next POLLOUT.
      ssize_t n = send(k.fd, k.out.data(), k.out.size(), MSG_NOSIGNAL);
      if (n > 0) k.out.erase(0, static_cast<size_t>(n));
      else if (n < 0 && errno != EAGAIN && errno != EINTR) gone = true;
    }
    // A hang-up or an error is read too, so that recv tells how the connection ended.
    if (!gone && (revents & (POLLIN | POLLHUP | POLLERR))) {
      char buf[4096];
      ssize_t n = recv(k.fd, buf, sizeof buf, 0);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        gone = true;
      } else if (n > 0 && k.watching) {
        // The sysop's keys to the console.
        auto call = calls_.find(k.watching);
        if (call != calls_.end() && call->second->console_fd >= 0) {
          ssize_t ignored = write(call->second->console_fd, buf, static_cast<size_t>(n));
          (void)ignored;
        }
      } else if (n > 0 && !k.answered) {
        // A request may come in pieces: "ki", then "ck 3" and a newline, is acted on only at the
        // newline.
        k.in.append(buf, static_cast<size_t>(n));
        size_t eol = k.in.find('\n');
        if (eol != std::string::npos) {
          control_request(k, k.in.substr(0, eol));
          k.in.clear();
        } else if (k.in.size() > kRequestMax) {
          gone = true;
        }
      }
    }
    // An answered connection ends when its answer has gone out. A chat keeps it open through
    // k.watching until console_closed sets that to 0.
    if (!gone && k.answered && !k.watching && k.out.empty()) gone = true;
    if (gone) {
      // Only the view ends here, not the call. Clearing watcher lets a later chat request have the
      // node.
      if (k.watching) {
        auto call = calls_.find(k.watching);
        if (call != calls_.end()) {
          call->second->watcher = -1;
          log_line(call->second->node, "The sysop left the view of " + call->second->account + "'s call");
        }
      }
      close(k.fd);
      // k refers into this entry, so nothing may use it after the erase.
      controls_.erase(it);
    }
    return;
  }
  if (side == 2) {
    auto it = calls_.find(id);
    if (it == calls_.end()) return;
    read_console(*it->second);
  }
}

void Server::read_console(Call& c) {
  char buf[16384];
  for (;;) {
    // The console is read even when no sysop watches, and the bytes are then thrown away. Left
    // unread, they would fill the pseudo-terminal and hold up the game's writes.
    ssize_t n = read(c.console_fd, buf, sizeof buf);
    if (n > 0) {
      auto k = controls_.find(c.watcher);
      if (k != controls_.end() && k->second.out.size() < kWatchOutMax) k->second.out.append(buf, static_cast<size_t>(n));
      continue;
    }
    // EAGAIN means all is read for now. End of file, or another error such as the EIO Linux gives
    // once the game's side is closed, goes on to console_closed.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    // The game closed its console (it ended).
    console_closed(c);
    return;
  }
}

// A second call does no harm: the descriptor and the watcher are both -1 by then, and no
// connection has that key.
void Server::console_closed(Call& c) {
  if (c.console_fd >= 0) {
    close(c.console_fd);
    c.console_fd = -1;
  }
  auto k = controls_.find(c.watcher);
  if (k != controls_.end()) {
    k->second.watching = 0;  // the answer's rest goes out, then the connection closes
    k->second.out += "\r\n\x1b[0m[The call on node " + std::to_string(c.node) + " has ended.]\r\n";
  }
  c.watcher = -1;
}

void Server::control_tick(long now) {
  for (auto& [id, c] : calls_) {
    if (c->phase == Phase::login && c->key_menu) key_menu_step(*c, {});
    if (c->phase != Phase::play) continue;
    if (!c->redraw_at_ms || now < c->redraw_at_ms) continue;
    // Cleared before the redraw, so each request is served once.
    c->redraw_at_ms = 0;
    // A window-size report makes the game draw the whole screen again.
    if (c->cols <= 0 || c->rows <= 0) {
      c->cols = 80;
      c->rows = 24;
    }
    // cols and rows are above zero by now, so these differ from them even if the caller's window
    // never changed.
    c->game_cols = c->game_rows = 0;
    window_to_game(*c);
  }
}

std::string Server::who_text() {
  std::string out = pad("Node", 4) + pad("Account", 12) + pad("Agent", 12) + pad("Address", 15) + pad("Terminal", 20) +
                    pad("Since", 5) + "Idle\n";
  long now = platform::now_ms();
  for (const auto& [id, cp] : calls_) {
    const Call& c = *cp;
    if (c.phase == Phase::http || c.phase == Phase::closing) continue;
    std::string agent;
    if (c.phase == Phase::play || c.phase == Phase::ending) {
      std::string error;
      if (find_agent(c.account, agent, error) != AgentFound::found) agent = "(new)";
    }
    std::string account = c.account.empty() ? "(login)" : c.account;
    std::string terminal = transport_name(c.transport);
    if (!c.terminal.empty()) terminal += " " + c.terminal;
    if (c.cols > 0) terminal += " " + std::to_string(c.cols) + "x" + std::to_string(c.rows);
    char since[8] = "?";
    std::tm local{};
    if (localtime_r(&c.connected_at, &local)) std::strftime(since, sizeof since, "%H:%M", &local);
    // Without a key pressed in play, the idle time counts from the start of the call.
    long idle_ms = now - (c.last_key_ms ? c.last_key_ms : c.started_ms);
    if (idle_ms < 0) idle_ms = 0;
    char idle[48];
    // Minutes and seconds, with no hours: 125000 ms shows as 2:05 and 3900000 ms as 65:00.
    std::snprintf(idle, sizeof idle, "%ld:%02ld", idle_ms / 60000, idle_ms / 1000 % 60);
    out += pad(c.node ? std::to_string(c.node) : "-", 4) + pad(account, 12) + pad(agent, 12) + pad(c.address, 15) +
           pad(terminal, 20) + pad(since, 5) + idle + "\n";
  }
  return out;
}

// Fills k.out and sends nothing itself; control_event writes it out at a later POLLOUT. answered
// is set before anything else, so the early returns also lead to the connection's close.
void Server::control_request(Control& k, const std::string& line) {
  k.answered = true;
  // "kick 3" splits into "kick" and "3". A line without a blank is all verb, and rest is empty.
  std::string verb = line.substr(0, line.find(' '));
  std::string rest = line.size() > verb.size() ? line.substr(verb.size() + 1) : "";
  auto in_play = [&](int node) -> Call* {
    for (auto& [id, c] : calls_)
      if (c->node == node && c->pid > 0 && c->phase == Phase::play) return c.get();
    return nullptr;
  };
  if (verb == "who") {
    k.out = "OK\n" + who_text();
  } else if (verb == "kick") {
    int node = std::atoi(rest.c_str());
    Call* c = in_play(node);
    if (!c) {
      k.out = "ERROR nobody plays on node " + std::to_string(node) + "\n";
      return;
    }
    log_line(node, "The sysop ended the call of " + c->account);
    // c is used again for the answer, so end_game must leave the call in calls_.
    end_game(*c, "\x1b[0m\r\n\r\n  \x1b[1;31mThe sysop has ended this call.\x1b[0m Your agent is saved. Goodbye.\r\n");
    k.out = "OK node " + std::to_string(node) + ": the call of " + c->account +
            " ends; the game saves the agent as it hangs up\n";
  } else if (verb == "say") {
    std::string text = say_text(rest);
    if (text.empty()) {
      k.out = "ERROR nothing to say\n";
      return;
    }
    int told = 0;
    long now = platform::now_ms();
    for (auto& [id, c] : calls_) {
      if (c->caller_gone) continue;
      if (c->phase == Phase::play) {
        // Over the last row, the cursor and colours kept; the game draws
        // its screen whole again after a while.
        send_text(*c, "\x1b" "7\x1b[24;1H\x1b[0;1;37;44m\x1b[K Sysop: " + text + " \x1b[0m\x1b" "8");
        // Another message within the eight seconds moves the redraw back, so the newest line gets
        // its full time.
        c->redraw_at_ms = now + kRedrawMs;
      } else if (c->phase == Phase::login) {
        send_text(*c, "\r\n  \x1b[1;37;44m Sysop: " + text + " \x1b[0m\r\n");
      } else {
        continue;
      }
      flush(*c);
      ++told;
    }
    log_line(0, "The sysop said to " + std::to_string(told) + (told == 1 ? " caller: " : " callers: ") + text);
    k.out = "OK told " + std::to_string(told) + (told == 1 ? " caller\n" : " callers\n");
  } else if (verb == "chat") {
    int node = 0, cols = 80, rows = 25;
    // Only the node is required: "chat 2" keeps 80 by 25, while an empty or non-numeric rest is
    // refused.
    if (std::sscanf(rest.c_str(), "%d %d %d", &node, &cols, &rows) < 1) {
      k.out = "ERROR chat needs a node\n";
      return;
    }
    Call* c = in_play(node);
    if (!c) {
      k.out = "ERROR nobody plays on node " + std::to_string(node) + "\n";
    } else if (c->console_fd < 0) {
      k.out = "ERROR node " + std::to_string(node) + " has no sysop console\n";
    } else if (c->watcher >= 0) {
      k.out = "ERROR node " + std::to_string(node) + " is in a chat with the sysop already\n";
    } else {
      // The two ends of the link are set together: watcher finds the connection for the console's
      // output, watching finds the call for the sysop's keys. Whichever side ends first must clear
      // both.
      c->watcher = k.fd;
      k.watching = c->id;
      winsize ws{};
      // Sizes outside 1 to 999 fall back to 80 by 25, each dimension by itself.
      ws.ws_col = static_cast<unsigned short>(cols > 0 && cols < 1000 ? cols : 80);
      ws.ws_row = static_cast<unsigned short>(rows > 0 && rows < 1000 ? rows : 25);
      // The size is set before the signal so that the game finds the new one when it looks. The
      // signal is sent by hand because the kernel sends none when the size is unchanged.
      ioctl(c->console_fd, TIOCSWINSZ, &ws);
      kill(c->pid, SIGWINCH);  // the console is drawn whole for the sysop
      // Written to the server's end of the pseudo-terminal, the key reaches the game as if typed
      // at its console.
      char key = kChatKey;
      ssize_t ignored = write(c->console_fd, &key, 1);
      (void)ignored;
      log_line(node, "The sysop opens a chat with " + c->account);
      k.out = "OK node " + std::to_string(node) + ", " + c->account +
              ": Escape ends the chat, Ctrl-] leaves the view\n";
    }
  } else {
    k.out = "ERROR unknown request \"" + say_text(verb) + "\"\n";
  }
}

}  // namespace serve
