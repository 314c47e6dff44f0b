#include "serve/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/door/nodelock.h"
#include "platform/door/od.h"
#include "serve/proxy_header.h"
#include "serve/game.h"
#include "serve/log.h"
#include "serve/players.h"
#include "serve/private_file.h"
#include "serve/ssh.h"
#include "serve/web_page.h"

namespace serve {

namespace {

volatile sig_atomic_t g_stop = 0;
int g_wake_fd = -1;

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

long now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

const char* transport_name(Transport t) {
  return t == Transport::telnet ? "telnet" : t == Transport::web ? "web" : t == Transport::rlogin ? "RLogin" : "SSH";
}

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

bool read_whole(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return true;
}

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Where scripts/setup.sh puts xterm.js (the npm package @xterm/xterm).
const char* const kXtermDirs[] = {"/usr/local/share/xybor/npm/node_modules/@xterm/xterm",
                                  "/usr/local/lib/node_modules/@xterm/xterm",
                                  "/usr/lib/node_modules/@xterm/xterm"};

bool xterm_in(const std::string& dir) {
  return access((dir + "/lib/xterm.js").c_str(), R_OK) == 0 && access((dir + "/css/xterm.css").c_str(), R_OK) == 0;
}

}  // namespace

Server::Server(Settings settings, std::string program)
    : settings_(std::move(settings)),
      program_(std::move(program)),
      lines_(kMaxCalls, settings_.lines_per_address, settings_.own_addresses) {}

Server::~Server() {
  {
    std::lock_guard<std::mutex> hold(jobs_mutex_);
    workers_stop_ = true;
  }
  jobs_ready_.notify_all();
  for (std::thread& t : workers_) t.join();
  for (const Listener& l : listeners_) close(l.fd);
  for (auto& [id, c] : calls_) {
    if (c->fd >= 0) close(c->fd);
    if (c->game_fd >= 0) close(c->game_fd);
  }
  if (spare_fd_ >= 0) close(spare_fd_);
  if (wake_[0] >= 0) close(wake_[0]);
  if (wake_[1] >= 0) close(wake_[1]);
  g_wake_fd = -1;
}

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

bool Server::open(std::string& error) {
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  g_wake_fd = wake_[1];
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGCHLD, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
  signal(SIGHUP, SIG_IGN);  // the sysop's terminal closing does not end the callers' games

  if (settings_.web_port >= 0) {
    if (!settings_.xterm_dir.empty()) {
      if (!xterm_in(settings_.xterm_dir)) {
        error = "XtermDir " + settings_.xterm_dir + " holds no lib/xterm.js and css/xterm.css (XYBOR.CFG: XtermDir)";
        return false;
      }
      xterm_dir_ = settings_.xterm_dir;
    } else {
      for (const char* d : kXtermDirs)
        if (xterm_in(d)) {
          xterm_dir_ = d;
          break;
        }
      if (xterm_dir_.empty()) {
        error = "WebPort needs xterm.js (the npm package @xterm/xterm, which scripts/setup.sh installs in "
                "/usr/local/share/xybor/npm); name its folder with XtermDir, or set WebPort Off";
        return false;
      }
    }
  }
  pc_font_ = settings_.web_port >= 0 && access(kPcFontFile, R_OK) == 0;
  keep_private(kAccountsFile);
  // Servers on other hosts of this game directory count failed logins together.
  ::mkdir("SERVE", 0755);
  char host[256] = "host";
  gethostname(host, sizeof host - 1);
  throttle_.share_failures("SERVE/FAILED.TXT", std::string(host) + ":" + std::to_string(getpid()));
  spare_fd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  for (int i = 0; i < kPasswordWorkers; ++i) workers_.emplace_back(&Server::password_worker, this);
  if (settings_.ssh_port >= 0) {
    ssh_ = std::make_unique<SshServer>(accounts_, throttle_, *this);
    if (!ssh_->start("SSHHOST.KEY", error)) return false;
  }
  if (!open_control(error)) return false;
  if (!listen_on(settings_.telnet_port, Transport::telnet, "TelnetPort", error) ||
      !listen_on(settings_.ssh_port, Transport::ssh, "SSHPort", error) ||
      !listen_on(settings_.web_port, Transport::web, "WebPort", error) ||
      !listen_on(settings_.rlogin_port, Transport::rlogin, "RLoginPort", error))
    return false;
  std::string problems = accounts_.take_problems();
  if (!problems.empty()) log_line(0, "Accounts: " + problems.substr(0, problems.size() - 1));
  return true;
}

void Server::arrive(int fd, const std::string& account, bool apply, const std::string& address,
                    const std::string& what, const std::vector<std::string>& offered) {
  {
    std::lock_guard<std::mutex> hold(arrivals_mutex_);
    arrivals_.push_back({fd, account, apply, address, what, offered});
  }
  char b = 0;
  ssize_t ignored = write(wake_[1], &b, 1);
  (void)ignored;
}

void Server::password_worker() {
  for (;;) {
    std::pair<int, PasswordJob> job;
    {
      std::unique_lock<std::mutex> hold(jobs_mutex_);
      jobs_ready_.wait(hold, [&] { return workers_stop_ || !jobs_.empty(); });
      if (workers_stop_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job.second.run(accounts_);
    {
      std::lock_guard<std::mutex> hold(jobs_mutex_);
      finished_.push_back(std::move(job));
    }
    char b = 0;
    ssize_t ignored = write(wake_[1], &b, 1);
    (void)ignored;
  }
}

void Server::take_finished_jobs() {
  std::vector<std::pair<int, PasswordJob>> list;
  {
    std::lock_guard<std::mutex> hold(jobs_mutex_);
    list.swap(finished_);
  }
  for (auto& [id, job] : list) {
    auto it = calls_.find(id);
    if (it == calls_.end() || !it->second->login || it->second->phase != Phase::login) {
      // The caller left; the address's turn still ends with the answer.
      job.turn.finish(job.ok, now_ms());
      continue;
    }
    Call& c = *it->second;
    std::string out;
    c.login->job_done(job, now_ms(), out);
    login_step(c, out);
  }
}

void Server::login_step(Call& c, const std::string& out) {
  send_text(c, out);
  PasswordJob job;
  if (c.login->take_job(job)) {
    {
      std::lock_guard<std::mutex> hold(jobs_mutex_);
      jobs_.emplace_back(c.id, std::move(job));
    }
    jobs_ready_.notify_one();
  }
  if (c.login->done())
    logged_in(c);
  else if (c.login->closed())
    close_line(c, "", c.login->close_reason());
  flush(c);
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
      bool own = answer == LineLimit::Answer::address;
      int more = 0;
      if (lines_.log_refusal(address, now_ms(), more))
        log_line(0, "Refused: " + what + " (" +
                        (own ? std::to_string(lines_.per_address()) + " lines of " + address +
                                   " in use: ServeLinesPerAddress"
                             : std::to_string(kMaxCalls) + " lines in use") +
                        ")" + (more ? "; " + std::to_string(more) + " more refused since the last such line" : ""));
      std::string busy = own ? "\r\nYour address holds all the lines it may. Please call again later.\r\n"
                             : "\r\nEvery line is busy. Please call again later.\r\n";
      if (l.kind != Transport::ssh) {
        ssize_t ignored = write(fd, busy.data(), busy.size());
        (void)ignored;
      }
      close(fd);
      continue;
    }
    if (l.kind == Transport::ssh) {
      log_line(0, "Connect: " + what);
      ssh_->take(fd, address, what, std::move(slot));
      continue;
    }
    auto c = std::make_unique<Call>();
    c->id = next_id_++;
    c->transport = l.kind;
    c->fd = fd;
    c->address = address;
    c->what = what;
    c->connected_at = std::time(nullptr);
    c->slot = std::move(slot);
    c->started_ms = now_ms();
    // A web connection is a caller only once it asks for the WebSocket.
    if (l.kind == Transport::telnet) log_line(0, "Connect: " + what);
    Call& call = *c;
    calls_[c->id] = std::move(c);
    if (l.kind == Transport::telnet) {
      // The greeting, then a test: a UTF-8 terminal shows the two bytes of
      // "é" as one character, and the cursor report says where it stands.
      call.phase = Phase::detect;
      call.out = TelnetCodec::greeting() + "\r\n\xc3\xa9\x1b[6n";
      call.deadline_ms = now_ms() + kDetectMs;
      flush(call);
    } else if (l.kind == Transport::rlogin) {
      rlogin_admit(call);
    } else {
      call.phase = Phase::http;
      call.utf8 = true;
      call.deadline_ms = now_ms() + 30000;
    }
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

void Server::end_game(Call& c, const std::string& words) {
  if (c.pid <= 0 || c.phase == Phase::ending) return;
  // The game's own hang-up path: SIGHUP is a lost carrier to the door, which
  // saves the agent and ends.
  c.end_words = words;
  c.phase = Phase::ending;
  c.deadline_ms = now_ms() + kEndingMs;
  kill(c.pid, SIGHUP);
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

void Server::start_login(Call& c) {
  Login::Options o;
  o.address = c.address;
  o.what = c.what;
  o.system_name = settings_.system_name;
  o.apply_only = c.apply_only;
  o.charset_choice = c.transport == Transport::telnet;
  o.utf8 = c.utf8;
  o.jobs_elsewhere = true;
  o.log = [](const std::string& line) { log_line(0, line); };
  // Any case: an agent "ANNA" is no name for a new account "Anna" either.
  o.agent_named = [this](const std::string& name) { return agent_names_.taken(name); };
  c.login = std::make_unique<Login>(accounts_, throttle_, o);
  c.phase = Phase::login;
  std::string out;
  c.login->start(now_ms(), out);
  send_text(c, out);
  flush(c);
}

void Server::logged_in(Call& c) {
  if (c.login) {
    c.account = c.login->account();
    c.utf8 = c.login->utf8();
    c.login.reset();
  }
  // One account, one call.
  for (auto& [id, other] : calls_) {
    if (id == c.id || other->account != c.account) continue;
    if (other->phase == Phase::waiting) {
      // An earlier second login waits already: this one takes its place.
      close_line(*other, "\r\n  Your account has logged in on another line. Goodbye.\r\n",
                 "the account logged in again");
      c.phase = Phase::waiting;
      c.waiting_for = other->waiting_for;
      other->waiting_for = 0;
      send_text(c, "\r\n  Your account's other call is being ended and its agent saved. A moment...\r\n");
      flush(c);
      return;
    }
    if (other->pid <= 0) continue;
    const char* how = transport_name(other->transport);
    if (!settings_.end_first_call) {
      log_line(0, "Refused: " + c.account + " (" + c.what + ") plays on node " + std::to_string(other->node) +
                      " already (" + other->what + ")");
      close_line(c,
                 "\r\n  " + c.account + " is playing on node " + std::to_string(other->node) + " already (" + how +
                     "); an account plays one call at a time.\r\n  Please call again when that call has ended.\r\n",
                 "the account plays on another line");
      return;
    }
    log_line(other->node, "the game of " + c.account + " ends: the account logged in again (" + c.what + ")");
    send_text(*other, "\x1b[0m\r\n\r\n  \x1b[1;31mYour account has logged in on another line.\x1b[0m "
                      "This call ends; your agent is being saved.\r\n");
    flush(*other);
    end_game(*other, "\x1b[0m\r\n  Your agent is saved. Goodbye.\r\n");
    send_text(c, "\r\n  " + c.account + " was playing on node " + std::to_string(other->node) + " (" + how +
                     "); that call is being ended and its agent saved. A moment...\r\n");
    flush(c);
    c.phase = Phase::waiting;
    c.waiting_for = id;
    return;
  }
  hand_out_node(c);
}

bool Server::agent_is_the_accounts(Call& c) {
  // The game enters the agent whose name is the account's: an agent made
  // by a BBS door, by local play or by the sysop, or by an account now
  // gone, is no new account's to take.
  std::string alias, error;
  AgentFound found = find_agent(c.account, alias, error);
  if (found == AgentFound::unreadable) {
    log_line(0, "Cannot start the game for " + c.account + ": " + error);
    close_line(c, "\r\n  The game cannot start just now. Please call again later.\r\n", "game did not start");
    return false;
  }
  Accounts::Agent bound = accounts_.agent(c.account);
  // A first call, or one whose agent is gone: the game makes a new agent,
  // and the server records it as soon as it is there.
  c.bind_pending = bound.kind != Accounts::Agent::Kind::alias || found == AgentFound::none;
  if (found == AgentFound::none) return true;
  bool ours = bound.kind == Accounts::Agent::Kind::unrecorded ||
              (bound.kind == Accounts::Agent::Kind::alias && bound.alias == alias);
  if (ours) {
    if (bound.kind == Accounts::Agent::Kind::unrecorded) record_agent(c);
    return true;
  }
  log_line(0, "Refused: " + c.account + " (" + c.what + "): the agent " + alias + " of the name " + c.account +
                  " is not this account's (" + kAccountsFile + " names " +
                  (bound.kind == Accounts::Agent::Kind::none ? std::string("none") : bound.alias) + ")");
  close_line(c,
             "\r\n  An agent of this game already has the name " + c.account +
                 ", and it is not this account's.\r\n  Please open an account of another name, or ask the sysop.\r\n",
             "the name's agent is another's");
  return false;
}

void Server::record_agent(Call& c) {
  std::string alias, error;
  AgentFound found = find_agent(c.account, alias, error);
  if (found == AgentFound::unreadable) return;  // looked for again later
  if (found == AgentFound::none && c.pid > 0) return;  // not made yet
  if (!accounts_.bind(c.account, found == AgentFound::found ? alias : "", error)) {
    log_line(0, "Accounts: " + error);
    c.bind_pending = false;  // tried once more when the call ends, not every moment
    return;
  }
  c.bind_pending = found == AgentFound::none;
}

bool Server::node_busy(int node) const {
  for (const auto& [id, c] : calls_)
    if (c->node == node && c->pid > 0) return true;
  return false;
}

void Server::hand_out_node(Call& c) {
  if (!agent_is_the_accounts(c)) return;
  int node = 0;
  for (int n = 1; n <= settings_.nodes && !node; ++n)
    if (!node_busy(n) && od::node_lock_holder(".", n) == 0) node = n;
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
  std::string how = WIFEXITED(status)   ? "errorlevel " + std::to_string(WEXITSTATUS(status))
                    : WIFSIGNALED(status) ? std::string("signal ") + strsignal(WTERMSIG(status))
                                          : "status " + std::to_string(status);
  log_line(node, "free; the game of " + c.account + " ended with " + how);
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
  std::string words = c.end_words;
  if (words.empty()) {
    bool normal = WIFEXITED(status) && WEXITSTATUS(status) == 10;
    words = "\x1b[0m\x1b[2J\x1b[H\r\n\r\n";
    if (normal)
      words += "  \x1b[1;33mThank you for playing Xybor, " + c.account +
               ".\x1b[0m\r\n\r\n  Your agent is saved. Goodbye, and good hunting.\r\n\r\n";
    else
      words += "  \x1b[1;31mThe game ended unexpectedly.\x1b[0m The sysop will find it in the log.\r\n"
               "  Please call again.\r\n\r\n";
  }
  close_line(c, words, "the game ended");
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

void Server::caller_data(Call& c, std::string data) {
  if (c.phase == Phase::detect) {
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

void Server::web_request(Call& c) {
  HttpRequest r;
  Parse p = parse_request(c.in, r);
  if (p == Parse::more) return;
  if (p == Parse::bad) {
    c.out += http_response(c.in.size() > kHeadLimit ? 431 : 400, "text/plain", "Bad request\n");
    close_line(c, "", "bad HTTP request");
    return;
  }
  std::string path = r.target.substr(0, r.target.find('?'));
  auto file = [&](const std::string& name, const char* type) {
    std::string body;
    if (read_whole(xterm_dir_ + "/" + name, body))
      c.out += http_response(200, type, body);
    else
      c.out += http_response(404, "text/plain", "Not found\n");
  };
  bool known = path == "/" || path == "/play" || path == "/xterm.js" || path == "/xterm.css" || path == "/ws" ||
               path == "/icon.svg" || (path == "/font.ttf" && pc_font_);
  if (!known) {
    c.out += http_response(404, "text/plain", "Not found\n");
  } else if (r.method != "GET") {
    c.out += http_response(405, "text/plain", "Only GET\n");
  } else if (path == "/") {
    c.out += page_response(front_page_html());
  } else if (path == "/play") {
    c.out += page_response(web_page(settings_.system_name, pc_font_));
  } else if (path == "/icon.svg") {
    c.out += http_response(200, "image/svg+xml", web_icon());
  } else if (path == "/font.ttf") {
    std::string body;
    if (read_whole(kPcFontFile, body))
      c.out += http_response(200, "font/ttf", body);
    else
      c.out += http_response(404, "text/plain", "Not found\n");
  } else if (path == "/xterm.js") {
    file("lib/xterm.js", "text/javascript");
  } else if (path == "/xterm.css") {
    file("css/xterm.css", "text/css");
  } else {
    std::string answer = websocket_upgrade(r);
    if (answer.empty()) {
      c.out += http_response(400, "text/plain", "A WebSocket upgrade is expected here\n");
    } else {
      c.out += answer;
      c.in.clear();
      log_line(0, "Connect: " + c.what);
      start_login(c);  // phase leaves http here, so the login is framed
      return;
    }
  }
  c.phase = Phase::closing;
  c.deadline_ms = now_ms() + 5000;
  flush(c);
}

void Server::read_caller(Call& c) {
  char buf[16384];
  for (;;) {
    if (c.to_game.size() > 65536) return;  // the game reads slowly: the caller waits
    ssize_t n = recv(c.fd, buf, sizeof buf, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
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
      return;
    }
    if (n < 0) return;
    std::string_view in(buf, static_cast<size_t>(n));
    if (c.phase == Phase::closing || c.phase == Phase::ending) continue;
    std::string data;
    switch (c.transport) {
      case Transport::telnet: {
        std::string reply;
        bool ok = c.telnet.feed(in, data, reply);
        c.out += reply;
        window_seen(c);
        if (!ok) {
          drop(c, "telnet sub-negotiation over " + std::to_string(TelnetCodec::kSubLimit) + " bytes");
          return;
        }
        break;
      }
      case Transport::web:
        if (c.phase == Phase::http) {
          c.in.append(in);
          web_request(c);
          continue;
        } else {
          std::string reply, why;
          bool ok = c.websocket.feed(in, data, reply, why);
          c.out += reply;
          if (!ok) {
            flush(c);
            drop(c, why);
            return;
          }
        }
        break;
      case Transport::ssh:
        data.assign(in);
        break;
      case Transport::rlogin:
        if (!rlogin_read(c, in, data)) return;
        break;
    }
    if (!data.empty()) caller_data(c, std::move(data));
    if (c.phase == Phase::closing) return;
  }
}

void Server::begin_shutdown() {
  if (stopping_) return;
  stopping_ = true;
  log_line(0, "Serve: stopping (signal); callers are told and their games saved");
  for (const Listener& l : listeners_) close(l.fd);
  listeners_.clear();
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
    std::string problems = accounts_.take_problems();
    if (!problems.empty()) log_line(0, "Accounts: " + problems.substr(0, problems.size() - 1));
  }
  for (auto& [id, cp] : calls_) {
    Call& c = *cp;
    if (c.phase == Phase::detect && now >= c.deadline_ms) detected(c, false);
    if (c.phase == Phase::rlogin && now >= c.deadline_ms) rlogin_refuse(c, "the start-up was cut short");
    if (c.transport == Transport::rlogin && c.phase == Phase::play) rlogin_window(c);  // a size the game awaits
    if (c.phase == Phase::http && (now >= c.deadline_ms || (busy && now >= c.started_ms + kBusyHttpMs)))
      close_line(c, "", "no HTTP request");
    if (c.phase == Phase::login && c.login) {
      std::string out;
      c.login->tick(now, out, busy);
      login_step(c, out);
    }
    if (c.phase == Phase::waiting && calls_.count(c.waiting_for) == 0) {
      c.waiting_for = 0;
      hand_out_node(c);
    }
    if (c.phase == Phase::play && c.bind_pending && c.game_spoke && now >= c.bind_check_ms) {
      c.bind_check_ms = now + kBindCheckMs;
      record_agent(c);
    }
    if (c.phase == Phase::ending && c.pid > 0 && now >= c.deadline_ms) {
      log_line(c.node, "the game of " + c.account + " did not end after SIGHUP; killed");
      kill(c.pid, SIGKILL);
      c.deadline_ms = now + kEndingMs;
    }
  }
}

long Server::next_wake(long now) const {
  long wake = now + 1000;
  if (accept_paused_until_ > now && accept_paused_until_ < wake) wake = accept_paused_until_;
  for (const auto& [id, c] : calls_) {
    if (c->phase == Phase::login && c->login && c->login->wake_ms() > 0 && c->login->wake_ms() < wake)
      wake = c->login->wake_ms();
    if (c->deadline_ms > 0 && c->deadline_ms < wake &&
        (c->phase == Phase::detect || c->phase == Phase::http || c->phase == Phase::rlogin || c->phase == Phase::ending ||
         c->phase == Phase::closing))
      wake = c->deadline_ms;
  }
  return wake < now ? now : wake;
}

int Server::run() {
  std::vector<pollfd> fds;
  std::vector<std::pair<int, int>> owners;  // (call id, 0 caller / 1 game / 2 console); -1 listener, -2 wake,
                                            // -3 control socket, -4 a control connection (its descriptor)
  for (;;) {
    if (g_stop) begin_shutdown();
    long now = now_ms();
    tick(now);
    control_tick(now);
    // Lines that are done go.
    for (auto it = calls_.begin(); it != calls_.end();) {
      Call& c = *it->second;
      bool done = c.pid <= 0 && c.phase == Phase::closing &&
                  (c.out.empty() || c.caller_gone || now >= c.deadline_ms);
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
    if (stopping_ && calls_.empty()) break;

    fds.clear();
    owners.clear();
    fds.push_back({wake_[0], POLLIN, 0});
    owners.push_back({-2, 0});
    for (size_t i = 0; i < listeners_.size() && now >= accept_paused_until_; ++i) {
      fds.push_back({listeners_[i].fd, POLLIN, 0});
      owners.push_back({-1, static_cast<int>(i)});
    }
    for (auto& [id, c] : calls_) {
      if (c->fd >= 0 && !c->caller_gone) {
        short ev = 0;
        if (c->to_game.size() <= 65536) ev |= POLLIN;
        if (!c->out.empty()) ev |= POLLOUT;
        fds.push_back({c->fd, ev, 0});
        owners.push_back({id, 0});
      }
      if (c->game_fd >= 0) {
        short ev = 0;
        if (c->out.size() <= kOutLimit || c->caller_gone) ev |= POLLIN;
        if (!c->to_game.empty()) ev |= POLLOUT;
        fds.push_back({c->game_fd, ev, 0});
        owners.push_back({id, 1});
      }
    }
    control_fds(fds, owners);
    int timeout = static_cast<int>(next_wake(now) - now);
    int ready = poll(fds.data(), fds.size(), timeout);
    if (ready < 0 && errno != EINTR) {
      log_line(0, std::string("Serve: poll failed: ") + std::strerror(errno));
      break;
    }
    if (ready <= 0) continue;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      auto [id, side] = owners[i];
      if (id == -2) {
        char buf[64];
        while (read(wake_[0], buf, sizeof buf) > 0) {
        }
        reap();
        take_arrivals();
        take_window_news();
        take_finished_jobs();
        continue;
      }
      if (id == -1) {
        if (static_cast<size_t>(side) < listeners_.size()) accept_on(listeners_[static_cast<size_t>(side)]);
        continue;
      }
      if (id <= -3 || side == 2) {
        control_event(id, side, fds[i].revents);
        continue;
      }
      auto it = calls_.find(id);
      if (it == calls_.end()) continue;
      Call& c = *it->second;
      if (side == 0) {
        if (c.fd < 0 || c.caller_gone) continue;
        if (fds[i].revents & POLLOUT) flush(c);
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) read_caller(c);
      } else {
        if (c.game_fd < 0) continue;
        if (fds[i].revents & POLLOUT) {
          ssize_t n = send(c.game_fd, c.to_game.data(), c.to_game.size(), MSG_NOSIGNAL);
          if (n > 0) c.to_game.erase(0, static_cast<size_t>(n));
        }
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
          if (c.caller_gone || c.phase == Phase::ending) {
            char sink[16384];
            ssize_t n = read(c.game_fd, sink, sizeof sink);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
              close(c.game_fd);
              c.game_fd = -1;
            }
          } else {
            read_game(c);
          }
        }
      }
    }
  }
  if (ssh_) ssh_->stop();
  close_control();
  log_line(0, "Serve: stopped");
  return 0;
}

int serve_main(int argc, char** argv, TodayFn today) {
  // argv[0] is "serve"; a game directory may follow.
  if (argc == 2 && std::strcmp(argv[1], "--board-secret") == 0) return board_secret_main();
  if (argc > 2) {
    std::fprintf(stderr, "usage: xybor serve [GAMEDIR]\n       xybor serve --board-secret   (a board's secret's hash for BOARDS.TXT)\n");
    return 2;
  }
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    std::fprintf(stderr, "xybor serve: cannot find its own program file: %s\n", std::strerror(errno));
    return 1;
  }
  self[n] = '\0';
  if (argc == 2 && chdir(argv[1]) != 0) {
    std::fprintf(stderr, "xybor serve: cannot enter the game directory %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  struct stat st {};
  if (stat("PLAYERS.DBF", &st) != 0) {
    char here[4096];
    std::fprintf(stderr,
                 "xybor serve: %s is not a game directory (no PLAYERS.DBF); make one with `xybor-data build DIR`\n",
                 getcwd(here, sizeof here) ? here : ".");
    return 1;
  }
  Settings settings;
  std::vector<std::string> messages;
  read_settings("XYBOR.CFG", settings, messages);
  // The kit's log writer, with the game directory's configuration.
  od_control.config_reader = true;
  od_control.config_file = "XYBOR.CFG";
  od_control.config_custom = [](const char*, const char*) { return true; };
  std::snprintf(od_control.prog_name, sizeof od_control.prog_name, "Xybor serve");
  for (const std::string& m : messages) log_line(0, m);

  Server server(settings, self);
  server.set_today(today);
  std::string error;
  if (!server.open(error)) {
    log_line(0, "Serve: cannot start: " + error);
    std::fprintf(stderr, "xybor serve: %s\n", error.c_str());
    return 1;
  }
  return server.run();
}

}  // namespace serve
