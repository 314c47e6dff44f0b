// The server's ports and the lines that reach them: the listeners, the
// accepts (a proxy's PROXY header read, the lines per address counted, a
// busy caller told so), a telnet, web or RLogin line made a call here, an
// SSH line handed to its session, and the SSH callers that come back from
// their sessions once logged in.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/clock.h"
#include "serve/log.h"
#include "serve/proxy_header.h"
#include "serve/server.h"
#include "serve/ssh.h"

namespace serve {

namespace {

using platform::now_ms;

std::string peer_text(const sockaddr_storage& sa, std::string& address) {
  char host[INET6_ADDRSTRLEN] = "?";
  int port = 0;
  if (sa.ss_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(&sa);
    inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
    port = ntohs(a->sin_port);
  } else if (sa.ss_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(&sa);
    // An IPv4 caller on an IPv6 port is named by its IPv4 address, as the
    // settings and the throttle know it.
    if (IN6_IS_ADDR_V4MAPPED(&a->sin6_addr))
      inet_ntop(AF_INET, &a->sin6_addr.s6_addr[12], host, sizeof host);
    else
      inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
    port = ntohs(a->sin6_port);
  }
  address = host;
  return std::string(host) + ":" + std::to_string(port);
}

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

bool Server::listen_on(int port, Transport kind, const char* setting, std::string& error) {
  if (port < 0) return true;
  bool v6 = settings_.address.find(':') != std::string::npos;
  int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("cannot make a socket: ") + std::strerror(errno);
    return false;
  }
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_storage sa{};
  socklen_t len;
  if (v6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&sa);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET6, settings_.address.c_str(), &a->sin6_addr);
    len = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&sa);
    a->sin_family = AF_INET;
    a->sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, settings_.address.c_str(), &a->sin_addr);
    len = sizeof *a;
  }
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), len) != 0 || ::listen(fd, 64) != 0) {
    error = std::string(setting) + " " + std::to_string(port) + " on " + settings_.address + ": " +
            std::strerror(errno) + " (XYBOR.CFG: " + setting + ", ServeAddress)";
    close(fd);
    return false;
  }
  len = sizeof sa;
  getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  int bound = sa.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&sa)->sin6_port)
                                       : ntohs(reinterpret_cast<sockaddr_in*>(&sa)->sin_port);
  listeners_.push_back({fd, kind});
  log_line(0, std::string("Serve: ") + transport_name(kind) + " on " + settings_.address + " port " +
                  std::to_string(bound));
  return true;
}

bool Server::open_listeners(std::string& error) {
  return listen_on(settings_.telnet_port, Transport::telnet, "TelnetPort", error) &&
         listen_on(settings_.ssh_port, Transport::ssh, "SSHPort", error) &&
         listen_on(settings_.web_port, Transport::web, "WebPort", error) &&
         listen_on(settings_.rlogin_port, Transport::rlogin, "RLoginPort", error);
}

void Server::close_listeners() {
  for (const Listener& l : listeners_) close(l.fd);
  listeners_.clear();
}

void Server::arrive(int fd, const std::string& account, bool apply, const std::string& address,
                    const std::string& what, const std::vector<std::string>& offered) {
  {
    std::lock_guard<std::mutex> hold(arrivals_mutex_);
    arrivals_.push_back({fd, account, apply, address, what, offered});
  }
  wake();
}

void Server::take_arrivals() {
  std::vector<Arrival> list;
  {
    std::lock_guard<std::mutex> hold(arrivals_mutex_);
    list.swap(arrivals_);
  }
  for (Arrival& a : list) {
    if (stopping_) {
      close(a.fd);
      continue;
    }
    set_nonblocking(a.fd);
    auto c = std::make_unique<Call>();
    c->id = next_id_++;
    c->transport = Transport::ssh;
    c->fd = a.fd;
    c->address = a.address;
    c->what = a.what;
    c->utf8 = true;
    c->apply_only = a.apply;
    c->connected_at = std::time(nullptr);
    c->started_ms = now_ms();
    Call& call = *c;
    calls_[c->id] = std::move(c);
    if (a.apply) {
      start_login(call);
    } else {
      call.account = a.account;
      call.offered_keys = a.offered;
      if (!start_key_menu(call)) logged_in(call);
    }
  }
}

void Server::accept_on(const Listener& l) {
  for (;;) {
    sockaddr_storage sa{};
    socklen_t len = sizeof sa;
    int fd = accept4(l.fd, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      accept_failed();
      return;  // EAGAIN, or a connection that went before it was taken
    }
    out_of_descriptors_ = false;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::string address;
    std::string peer = peer_text(sa, address);
    if (!proxied_address(fd, l.kind, address, peer)) continue;
    std::string what = std::string(transport_name(l.kind)) + " from " + peer;
    // A line is held from here to its close (an SSH line by its session).
    LineLimit::Slot slot;
    LineLimit::Answer answer = stopping_ ? LineLimit::Answer::full : lines_.admit(address, slot);
    if (answer != LineLimit::Answer::admitted) {
      refuse_line(fd, l.kind, address, what, answer == LineLimit::Answer::address);
      continue;
    }
    if (l.kind == Transport::ssh) {
      log_line(0, "Connect: " + what);
      ssh_->take(fd, address, what, std::move(slot));
      continue;
    }
    new_line(fd, l.kind, address, what, std::move(slot));
  }
}

void Server::accept_failed() {
  if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
    // The connection stays queued and the listener readable: the
    // listeners rest a moment (or until a line closes) rather than spin.
    accept_paused_until_ = now_ms() + kAcceptPauseMs;
    // Logged once, and again only a minute after: lines that come and
    // go at the limit would otherwise log each time.
    if (!out_of_descriptors_ && (descriptors_logged_ms_ == 0 || now_ms() - descriptors_logged_ms_ >= 60000)) {
      descriptors_logged_ms_ = now_ms();
      std::string why = std::strerror(errno);
      // The log opens its file for each line: the spare descriptor is
      // given up for it.
      if (spare_fd_ >= 0) close(spare_fd_);
      log_line(0, "Serve: cannot take new connections: " + why +
                      "; new callers wait until lines close (the open files limit: ulimit -n, "
                      "LimitNOFILE)");
      spare_fd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    out_of_descriptors_ = true;
  }
}

void Server::refuse_line(int fd, Transport kind, const std::string& address, const std::string& what, bool own) {
  int more = 0;
  if (lines_.log_refusal(address, now_ms(), more))
    log_line(0, "Refused: " + what + " (" +
                    (own ? std::to_string(lines_.per_address()) + " lines of " + address +
                               " in use: ServeLinesPerAddress"
                         : std::to_string(kMaxCalls) + " lines in use") +
                    ")" + (more ? "; " + std::to_string(more) + " more refused since the last such line" : ""));
  std::string busy = own ? "\r\nYour address holds all the lines it may. Please call again later.\r\n"
                         : "\r\nEvery line is busy. Please call again later.\r\n";
  if (kind != Transport::ssh) {
    ssize_t ignored = write(fd, busy.data(), busy.size());
    (void)ignored;
  }
  close(fd);
}

void Server::new_line(int fd, Transport kind, const std::string& address, const std::string& what,
                      LineLimit::Slot slot) {
  auto c = std::make_unique<Call>();
  c->id = next_id_++;
  c->transport = kind;
  c->fd = fd;
  c->address = address;
  c->what = what;
  c->connected_at = std::time(nullptr);
  c->slot = std::move(slot);
  c->started_ms = now_ms();
  // A web connection is a caller only once it asks for the WebSocket.
  if (kind == Transport::telnet) log_line(0, "Connect: " + what);
  Call& call = *c;
  calls_[c->id] = std::move(c);
  if (kind == Transport::telnet) {
    // The greeting, then a test: a UTF-8 terminal shows the two bytes of
    // "é" as one character, and the cursor report says where it stands.
    call.phase = Phase::detect;
    call.out = TelnetCodec::greeting() + "\r\n\xc3\xa9\x1b[6n";
    call.deadline_ms = now_ms() + kDetectMs;
    flush(call);
  } else if (kind == Transport::rlogin) {
    rlogin_admit(call);
  } else {
    call.phase = Phase::http;
    call.utf8 = true;
    call.deadline_ms = now_ms() + 30000;
  }
}

bool Server::proxied_address(int fd, Transport kind, std::string& address, std::string& peer) {
  std::string what = std::string(transport_name(kind)) + " from " + peer;
  bool proxy = false;
  for (const auto& a : settings_.proxy_addresses) proxy = proxy || a == address;
  if (proxy) {
    std::string caller = address, why;
    if (!read_proxy_header(fd, kProxyHeaderMs, caller, why)) {
      log_line(0, "Refused: " + what + ", a proxy of ServeProxyAddresses: " + why);
      close(fd);
      return false;
    }
    peer = caller + " through " + peer;
    address = caller;
    return true;
  }
  // A PROXY header from anybody else would name an address of its choice.
  char head[6];
  ssize_t n = recv(fd, head, sizeof head, MSG_PEEK | MSG_DONTWAIT);
  if (n == ssize_t(sizeof head) && begins_with_proxy_header(std::string_view(head, sizeof head))) {
    refuse_proxy_header(address, what);
    close(fd);
    return false;
  }
  return true;
}

void Server::refuse_proxy_header(const std::string& address, const std::string& what) {
  log_line(0, "Refused: " + what + " (a PROXY header from an address ServeProxyAddresses does not name)");
  throttle_.failed(address, now_ms());
}

}  // namespace serve
