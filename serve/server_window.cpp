// The callers' terminals: the type a telnet client names or an SSH pty
// carries is logged once, and the window's size (telnet NAWS, the SSH pty's
// size and its changes) is passed on to the game as the window-size report
// of its socket's telnet framing, at the start and on every change.
#include "platform/door/telnet_codec.h"
#include "serve/log.h"
#include "serve/server.h"

namespace serve {

void Server::ssh_window(int fd, const std::string& terminal, int cols, int rows) {
  {
    std::lock_guard<std::mutex> hold(window_mutex_);
    window_news_.push_back({fd, terminal, cols, rows});
  }
  wake();
}

void Server::take_window_news() {
  std::vector<WindowNews> list;
  {
    std::lock_guard<std::mutex> hold(window_mutex_);
    list.swap(window_news_);
  }
  for (const WindowNews& n : list)
    for (auto& [id, c] : calls_) {
      if (c->transport != Transport::ssh || c->fd != n.fd || c->caller_gone) continue;
      if (!n.terminal.empty() && c->terminal.empty()) {
        c->terminal = n.terminal;
        log_line(c->node, "Terminal: " + c->terminal + " (" + c->what + ")");
      }
      if (n.cols > 0 && n.rows > 0) {
        c->cols = n.cols;
        c->rows = n.rows;
        window_to_game(*c);
      }
      break;
    }
}

void Server::window_seen(Call& c) {
  if (c.terminal.empty() && !c.telnet.terminal().empty()) {
    c.terminal = c.telnet.terminal();
    log_line(c.node, "Terminal: " + c.terminal + " (" + c.what + ")");
  }
  if (c.telnet.width() > 0 && c.telnet.height() > 0) {
    c.cols = c.telnet.width();
    c.rows = c.telnet.height();
    window_to_game(c);
  }
}

void Server::window_to_game(Call& c) {
  if (c.phase != Phase::play || c.game_fd < 0 || c.cols <= 0 || c.rows <= 0) return;
  if (c.cols == c.game_cols && c.rows == c.game_rows) return;
  c.game_cols = c.cols;
  c.game_rows = c.rows;
  c.to_game += od::telnet::window_size_report(c.cols, c.rows);
}

}  // namespace serve
