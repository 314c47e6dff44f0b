// One caller's line: the bytes from the caller read and unframed for its
// transport (telnet, WebSocket, SSH's bridge, RLogin), the telnet caller's
// character set detected, keys handed to the login or the game, and the
// words and screens to the caller framed and sent as the line takes them;
// the line closed with last words, or dropped without when the caller broke
// the protocol or went.
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>

#include "platform/clock.h"
#include "serve/log.h"
#include "serve/proxy_header.h"
#include "serve/server.h"

namespace serve {

namespace {

using platform::now_ms;

}  // namespace

void Server::caller_event(Call& c, short revents) {
  if (c.fd < 0 || c.caller_gone) return;
  if (revents & POLLOUT) flush(c);
  if (revents & (POLLIN | POLLHUP | POLLERR)) read_caller(c);
}

void Server::read_caller(Call& c) {
  char buf[16384];
  for (;;) {
    if (c.to_game.size() > 65536) return;  // the game reads slowly: the caller waits
    ssize_t n = recv(c.fd, buf, sizeof buf, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
      caller_hung_up(c);
      return;
    }
    if (n < 0) return;
    std::string_view in(buf, static_cast<size_t>(n));
    if (c.phase == Phase::closing || c.phase == Phase::ending) continue;
    if (c.transport == Transport::web && c.phase == Phase::http) {
      c.in.append(in);
      web_request(c);
      continue;
    }
    std::string data;
    if (!unframe(c, in, data)) return;
    if (!data.empty()) caller_data(c, std::move(data));
    if (c.phase == Phase::closing) return;
  }
}

void Server::caller_hung_up(Call& c) {
  c.caller_gone = true;
  c.out.clear();
  if (c.phase == Phase::rlogin) {
    rlogin_refuse(c, "the start-up was cut short");
  } else if (c.pid > 0) {
    log_line(c.node, "Disconnect: " + c.what + " (the caller hung up)");
    end_game(c, "");
  } else if (c.phase != Phase::closing) {
    close_line(c, "", "the caller hung up");
  }
}

bool Server::unframe(Call& c, std::string_view in, std::string& data) {
  switch (c.transport) {
    case Transport::telnet: {
      std::string reply;
      bool ok = c.telnet.feed(in, data, reply);
      c.out += reply;
      window_seen(c);
      if (!ok) {
        drop(c, "telnet sub-negotiation over " + std::to_string(TelnetCodec::kSubLimit) + " bytes");
        return false;
      }
      return true;
    }
    case Transport::web: {
      std::string reply, why;
      bool ok = c.websocket.feed(in, data, reply, why);
      c.out += reply;
      if (!ok) {
        flush(c);
        drop(c, why);
        return false;
      }
      return true;
    }
    case Transport::ssh:
      data.assign(in);
      return true;
    case Transport::rlogin:
      return rlogin_read(c, in, data);
  }
  return true;
}

void Server::caller_data(Call& c, std::string data) {
  if (c.phase == Phase::detect) {
    detect_reply(c, data);
    return;
  }
  std::string keys;
  if (c.utf8)
    c.utf8_keys.feed(data, keys);
  else
    keys = std::move(data);
  if (c.phase == Phase::login && c.key_menu) {
    key_menu_step(c, keys);
  } else if (c.phase == Phase::login && c.login) {
    std::string out;
    c.login->feed(keys, now_ms(), out);
    login_step(c, out);
  } else if (c.phase == Phase::play) {
    c.last_key_ms = now_ms();
    TelnetCodec::escape(keys, c.to_game);
  }
  // Keys in the other phases are dropped.
}

void Server::detect_reply(Call& c, const std::string& data) {
  // Only the cursor report matters here: ESC [ row ; col R.
  c.in += data;
  if (begins_with_proxy_header(c.in)) {
    refuse_proxy_header(c.address, c.what);
    drop(c, "a PROXY header from an address ServeProxyAddresses does not name");
    return;
  }
  size_t at = c.in.find("\x1b[");
  if (at != std::string::npos) {
    size_t semi = c.in.find(';', at);
    size_t r = c.in.find('R', at);
    if (semi != std::string::npos && r != std::string::npos && semi < r) {
      int col = std::atoi(c.in.substr(semi + 1, r - semi - 1).c_str());
      detected(c, col == 2);
      return;
    }
  }
  if (c.in.size() > 64) detected(c, false);
}

void Server::detected(Call& c, bool utf8) {
  c.utf8 = utf8;
  c.in.clear();
  send_text(c, "\r\x1b[K");
  if (c.transport == Transport::rlogin)
    logged_in(c);  // the board vouched for the caller
  else
    start_login(c);
}

void Server::send_text(Call& c, const std::string& text) {
  if (c.caller_gone) return;
  switch (c.transport) {
    case Transport::telnet:
      TelnetCodec::escape(text, c.out);
      break;
    case Transport::web:
      if (c.phase != Phase::http) WebSocketDecoder::frame(text, c.out);
      break;
    case Transport::ssh:
    case Transport::rlogin:
      c.out += text;
      break;
  }
}

void Server::send_game_bytes(Call& c, std::string_view bytes) {
  if (c.caller_gone) return;
  if (c.transport == Transport::telnet) {
    c.out.append(bytes);  // already in telnet framing
    return;
  }
  std::string plain;
  c.from_game.feed(bytes, plain);
  if (c.transport == Transport::web)
    WebSocketDecoder::frame(plain, c.out);
  else
    c.out += plain;
}

void Server::flush(Call& c) {
  while (!c.out.empty() && !c.caller_gone) {
    ssize_t n = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
    if (n > 0) {
      c.out.erase(0, static_cast<size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      return;
    } else {
      c.caller_gone = true;
      c.out.clear();
    }
  }
}

void Server::close_line(Call& c, const std::string& words, const std::string& reason) {
  if (!words.empty()) send_text(c, words);
  if (c.transport == Transport::web && c.phase != Phase::http) c.out += WebSocketDecoder::close_frame(1000);
  log_line(c.node, "Disconnect: " + c.what + " (" + reason + ")");
  c.phase = Phase::closing;
  c.deadline_ms = now_ms() + 5000;
  flush(c);
}

void Server::drop(Call& c, const std::string& reason) {
  // The caller broke the protocol or went: no last words.
  c.out.clear();
  c.caller_gone = true;
  if (c.pid > 0) {
    end_game(c, "");
    log_line(c.node, "Disconnect: " + c.what + " (" + reason + ")");
  } else {
    close_line(c, "", reason);
  }
}

}  // namespace serve
