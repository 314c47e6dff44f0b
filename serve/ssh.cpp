#include "serve/ssh.h"

#include <fcntl.h>
#include <libssh/callbacks.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/clock.h"
#include "serve/log.h"
#include "serve/private_file.h"
#include "serve/server.h"
#include "serve/ssh_keys.h"

namespace serve {

namespace {

// send() may take just a part of the data, so this loops until all is gone. False means the other
// end is lost or failed.
bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    // Without MSG_NOSIGNAL, writing to a closed socket would raise SIGPIPE, which by default ends
    // the whole process.
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool make_host_key(const std::string& path, std::string& error) {
  ssh_key key = nullptr;
  if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key) != SSH_OK) {
    error = "cannot make an SSH host key";
    return false;
  }
  char* text = nullptr;
  int rc = ssh_pki_export_privkey_base64(key, nullptr, nullptr, nullptr, &text);
  ssh_key_free(key);
  if (rc != SSH_OK || !text) {
    error = "cannot write the SSH host key";
    return false;
  }
  // Made with mode 0600 from the start: never readable by others, not even
  // for a moment.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  bool ok = fd >= 0;
  if (ok) {
    size_t len = std::strlen(text);
    // A short write counts as failure, and fsync makes sure the key has reached the disk before
    // start() goes on to use it.
    ok = write(fd, text, len) == static_cast<ssize_t>(len) && fsync(fd) == 0;
    close(fd);
  }
  std::memset(text, 0, std::strlen(text));
  ssh_string_free_char(text);
  if (!ok) {
    error = "cannot write the SSH host key " + path + ": " + std::strerror(errno);
    unlink(path.c_str());
  }
  return ok;
}

}  // namespace

struct SshServer::Session {
  SshServer* owner = nullptr;
  ssh_session session = nullptr;
  ssh_channel channel = nullptr;
  std::string address, what;
  int failures = 0;
  std::atomic<bool> authenticated{false};
  bool apply = false;
  std::atomic<bool> shell{false};
  std::atomic<bool> closed{false};
  std::string account;
  int bridge = -1;  // this thread's end of the socket to the server's loop
  int server_end = -1;  // the server's end: the call's line there
  std::string terminal;  // the pty's TERM and size
  int cols = 0, rows = 0;
  long started_ms = 0;
  LineLimit::Slot slot;  // the line, held until the session ends
  std::vector<std::string> offered;  // the client's keys, "TYPE BASE64"
  bool by_key = false;               // logged in with a key of the account

  ssh_server_callbacks_struct server_cb{};
  ssh_channel_callbacks_struct channel_cb{};

  // A public key: first offered (a probe: is this key good for the
  // account?), then signed; libssh checks the signature before the second
  // call. A key on the account logs it in without the password; every key
  // offered is remembered for the account menu after a password login.
  static int on_pubkey(ssh_session, const char* user, ssh_key_struct* pubkey, char state, void* userdata) {
    auto* s = static_cast<Session*>(userdata);
    if (s->authenticated || s->failures >= kFailuresPerLine) return SSH_AUTH_DENIED;
    std::string name = trim_name(user ? user : ""), key, why;
    if (strcasecmp(name.c_str(), "new") == 0 || !parse_public_key(key_text(pubkey), key, why)) return SSH_AUTH_DENIED;
    if (s->offered.size() < 8 && std::find(s->offered.begin(), s->offered.end(), key) == s->offered.end())
      s->offered.push_back(key);
    std::string spelled = name;
    bool on_account = s->owner->accounts_.key_allowed(spelled, key);
    if (state == SSH_PUBLICKEY_STATE_NONE) return on_account ? SSH_AUTH_SUCCESS : SSH_AUTH_DENIED;
    if (state != SSH_PUBLICKEY_STATE_VALID || !on_account) {
      log_line(0, "Login refused: an SSH key (" + key_fingerprint(key) + ") that is not on the account named (" +
                      s->what + ")");
      return SSH_AUTH_DENIED;
    }
    s->account = spelled;
    s->by_key = true;
    s->authenticated = true;
    log_line(0, "Login: " + spelled + " with the SSH key " + key_fingerprint(key) + " (" + s->what + ")");
    return SSH_AUTH_SUCCESS;
  }

  static int on_password(ssh_session, const char* user, const char* password, void* userdata) {
    auto* s = static_cast<Session*>(userdata);
    if (s->authenticated || s->failures >= kFailuresPerLine) return SSH_AUTH_DENIED;
    std::string name = trim_name(user ? user : "");
    if (strcasecmp(name.c_str(), "new") == 0) {
      s->apply = true;
      s->authenticated = true;
      return SSH_AUTH_SUCCESS;
    }
    // The address's turn: this session's thread waits for it, as long as
    // the login may last.
    Throttle::Turn turn;
    for (;;) {
      long wait = 0;
      if (s->owner->throttle_.begin(s->address, platform::now_ms(), turn, wait)) break;
      if (s->closed || s->owner->stopped() || platform::now_ms() + wait > s->deadline()) return SSH_AUTH_DENIED;
      std::this_thread::sleep_for(std::chrono::milliseconds(wait < 200 ? wait : 200));
    }
    std::string given = password ? password : "";
    Accounts::Check result = s->owner->accounts_.verify(name, given);
    std::memset(given.data(), 0, given.size());
    turn.finish(result == Accounts::Check::ok, platform::now_ms());
    if (result == Accounts::Check::ok) {
      s->account = name;
      s->authenticated = true;
      log_line(0, "Login: " + name + " (" + s->what + ")");
      return SSH_AUTH_SUCCESS;
    }
    ++s->failures;
    // The user name is logged only when it is an account's.
    log_line(0, "Login failed: " +
                    (result == Accounts::Check::wrong ? "name \"" + name + "\"" : std::string("no account of that name")) +
                    ", attempt " + std::to_string(s->failures) + " (" + s->what + ")");
    return SSH_AUTH_DENIED;
  }

  long deadline() const { return started_ms + (owner->busy_ ? kBusyLoginMs : kLoginMs); }

  // One channel per session, and only after login; a null answer refuses the request.
  static ssh_channel on_channel_open(ssh_session session, void* userdata) {
    auto* s = static_cast<Session*>(userdata);
    if (!s->authenticated || s->channel) return nullptr;
    s->channel = ssh_channel_new(session);
    if (!s->channel) return nullptr;
    s->channel_cb.userdata = s;
    s->channel_cb.channel_data_function = on_data;
    s->channel_cb.channel_eof_function = on_eof;
    s->channel_cb.channel_close_function = on_eof;
    s->channel_cb.channel_pty_request_function = on_pty;
    s->channel_cb.channel_shell_request_function = on_shell;
    s->channel_cb.channel_pty_window_change_function = on_window;
    // Fills in the structure's size, which libssh reads to tell which callbacks exist, so it must
    // come before the callbacks are set. The structure lives in Session because libssh keeps a
    // pointer to it.
    ssh_callbacks_init(&s->channel_cb);
    ssh_set_channel_callbacks(s->channel, &s->channel_cb);
    return s->channel;
  }

  static int on_data(ssh_session, ssh_channel, void* data, uint32_t len, int is_stderr, void* userdata) {
    auto* s = static_cast<Session*>(userdata);
    if (is_stderr || s->bridge < 0) return static_cast<int>(len);  // nothing to play yet: dropped
    if (!write_all(s->bridge, static_cast<const char*>(data), len)) s->closed = true;
    return static_cast<int>(len);
  }
  static void on_eof(ssh_session, ssh_channel, void* userdata) { static_cast<Session*>(userdata)->closed = true; }
  static int on_pty(ssh_session, ssh_channel, const char* term, int cols, int rows, int, int, void* userdata) {
    auto* s = static_cast<Session*>(userdata);
    s->terminal.clear();
    for (const char* p = term ? term : ""; *p && s->terminal.size() < 40; ++p)
      if (*p > ' ' && *p < 127) s->terminal += *p;
    s->cols = cols;
    s->rows = rows;
    return 0;
  }
  static int on_window(ssh_session, ssh_channel, int cols, int rows, int, int, void* userdata) {
    auto* s = static_cast<Session*>(userdata);
    s->cols = cols;
    s->rows = rows;
    if (s->server_end >= 0) s->owner->server_.ssh_window(s->server_end, "", cols, rows);
    return 0;
  }
  static int on_shell(ssh_session, ssh_channel, void* userdata) {
    static_cast<Session*>(userdata)->shell = true;
    return 0;
  }
  // The server's loop sent something for the caller, or closed the line.
  static int on_bridge(socket_t fd, int revents, void* userdata) {
    auto* s = static_cast<Session*>(userdata);
    if (!(revents & (POLLIN | POLLHUP | POLLERR))) return 0;
    char buf[16384];
    ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      if (ssh_channel_write(s->channel, buf, static_cast<uint32_t>(n)) == SSH_ERROR) s->closed = true;
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      s->closed = true;
    }
    return 0;
  }
};

SshServer::SshServer(Accounts& accounts, Throttle& throttle, Server& server)
    : accounts_(accounts), throttle_(throttle), server_(server) {}

SshServer::~SshServer() {
  stop();
  if (bind_) ssh_bind_free(bind_);
}

bool SshServer::start(const std::string& key_path, std::string& error) {
  ssh_init();
  struct stat st {};
  if (stat(key_path.c_str(), &st) != 0) {
    if (!make_host_key(key_path, error)) return false;
    log_line(0, "Serve: made the SSH host key " + key_path);
  } else {
    keep_private(key_path);
  }
  bind_ = ssh_bind_new();
  if (!bind_ || ssh_bind_options_set(bind_, SSH_BIND_OPTIONS_HOSTKEY, key_path.c_str()) != SSH_OK) {
    error = "cannot use the SSH host key " + key_path + (bind_ ? ": " + std::string(ssh_get_error(bind_)) : "");
    return false;
  }
  // The fingerprint callers' clients show at their first call, for the
  // sysop to publish.
  ssh_key host = nullptr, pub = nullptr;
  if (ssh_pki_import_privkey_file(key_path.c_str(), nullptr, nullptr, nullptr, &host) == SSH_OK &&
      ssh_pki_export_privkey_to_pubkey(host, &pub) == SSH_OK)
    log_line(0, "Serve: the SSH host key is " + key_fingerprint(key_text(pub)) + " (" + key_path + ")");
  ssh_key_free(pub);
  ssh_key_free(host);
  return true;
}

void SshServer::take(int fd, const std::string& address, const std::string& what, LineLimit::Slot slot) {
  auto* s = new Session;
  s->owner = this;
  s->address = address;
  s->what = what;
  s->started_ms = platform::now_ms();
  s->slot = std::move(slot);
  s->session = ssh_new();
  int blocking = fcntl(fd, F_GETFL) & ~O_NONBLOCK;
  fcntl(fd, F_SETFL, blocking);
  if (!s->session || ssh_bind_accept_fd(bind_, s->session, fd) != SSH_OK) {
    log_line(0, "Disconnect: " + what + " (" + (s->session ? ssh_get_error(bind_) : "no memory") + ")");
    if (s->session) ssh_free(s->session);
    close(fd);
    delete s;
    return;
  }
  {
    std::lock_guard<std::mutex> hold(mutex_);
    sessions_[s] = fd;
  }
  std::thread(&SshServer::run, this, s).detach();
}

void SshServer::run(Session* s) {
  std::string reason = "the caller hung up";
  long timeout = 30;
  ssh_options_set(s->session, SSH_OPTIONS_TIMEOUT, &timeout);
  s->server_cb.userdata = s;
  s->server_cb.auth_password_function = Session::on_password;
  s->server_cb.auth_pubkey_function = Session::on_pubkey;
  s->server_cb.channel_open_request_session_function = Session::on_channel_open;
  ssh_callbacks_init(&s->server_cb);
  ssh_set_server_callbacks(s->session, &s->server_cb);
  ssh_event event = nullptr;
  int pair[2] = {-1, -1};
  bool handed = false;

  if (ssh_handle_key_exchange(s->session) != SSH_OK) {
    reason = std::string("key exchange: ") + ssh_get_error(s->session);
  } else {
    ssh_set_auth_methods(s->session, SSH_AUTH_METHOD_PASSWORD | SSH_AUTH_METHOD_PUBLICKEY);
    event = ssh_event_new();
    ssh_event_add_session(event, s->session);
    for (;;) {
      if (s->authenticated && s->channel && s->shell) break;
      bool stop;
      {
        std::lock_guard<std::mutex> hold(mutex_);
        stop = stopping_;
      }
      if (stop) { reason = "the server stopped"; break; }
      if (s->failures >= kFailuresPerLine) { reason = "five failed logins"; break; }
      if (s->closed || platform::now_ms() > s->deadline()) { reason = s->closed ? "the caller hung up" : "login timed out"; break; }
      if (ssh_event_dopoll(event, 200) == SSH_ERROR) {
        reason = std::string("SSH: ") + ssh_get_error(s->session);
        break;
      }
    }
    if (s->authenticated && s->channel && s->shell && !s->closed &&
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0) {
      s->bridge = pair[0];
      handed = true;
      server_.arrive(pair[1], s->account, s->apply, s->address, s->what,
                     s->by_key || s->apply ? std::vector<std::string>{} : s->offered);
      s->server_end = pair[1];
      server_.ssh_window(pair[1], s->terminal, s->cols, s->rows);
      ssh_event_add_fd(event, s->bridge, POLLIN, Session::on_bridge, s);
      while (!s->closed) {
        if (ssh_event_dopoll(event, 1000) == SSH_ERROR) break;
        if (!ssh_channel_is_open(s->channel) || ssh_channel_is_eof(s->channel)) break;
      }
      ssh_event_remove_fd(event, s->bridge);
    }
  }
  if (!handed) log_line(0, "Disconnect: " + s->what + " (" + reason + ")");
  if (s->bridge >= 0) close(s->bridge);  // the server's loop sees the caller go
  s->bridge = -1;  // keys that still come are dropped, never written to a reused descriptor
  s->server_end = -1;
  if (s->channel) {
    if (ssh_channel_is_open(s->channel)) {
      // The call is over: the client ends as after a shell that exited.
      ssh_channel_request_send_exit_status(s->channel, 0);
      ssh_channel_send_eof(s->channel);
      ssh_channel_close(s->channel);
      // The session is non-blocking: what is queued (the last screen, the
      // exit status, the close) goes out before the disconnect, or the
      // client sees the connection cut and ends with an error.
      ssh_blocking_flush(s->session, 5000);
      // The client closes the connection once it has the close; until then
      // what it still sends is read, so that the connection does not end
      // with a reset that could overtake the last screen.
      long until = platform::now_ms() + 2000;
      while (event && ssh_is_connected(s->session) && platform::now_ms() < until)
        if (ssh_event_dopoll(event, 100) == SSH_ERROR) break;
    }
  }
  if (event) {
    ssh_event_remove_session(event, s->session);
    ssh_event_free(event);
  }
  if (s->channel) ssh_channel_free(s->channel);
  ssh_disconnect(s->session);
  ssh_free(s->session);
  {
    std::lock_guard<std::mutex> hold(mutex_);
    sessions_.erase(s);
  }
  delete s;
  ended_.notify_all();
}

bool SshServer::stopped() {
  std::lock_guard<std::mutex> hold(mutex_);
  return stopping_;
}

size_t SshServer::sessions() {
  std::lock_guard<std::mutex> hold(mutex_);
  return sessions_.size();
}

// Only sets the flag: a login loop sees it at its next turn, while a session in its key exchange
// first finishes that.
void SshServer::stop_accepting() {
  std::lock_guard<std::mutex> hold(mutex_);
  stopping_ = true;
}

void SshServer::stop() {
  std::unique_lock<std::mutex> hold(mutex_);
  stopping_ = true;
  // A session stuck in its key exchange or its login ends when its
  // connection does.
  for (auto& [s, fd] : sessions_)
    if (!s->authenticated || !s->shell) shutdown(fd, SHUT_RDWR);
  // The wait releases the mutex, which run() needs to erase its session; the threads are detached,
  // so the empty map stands in for joining them.
  ended_.wait_for(hold, std::chrono::seconds(30), [&] { return sessions_.empty(); });
}

}  // namespace serve
