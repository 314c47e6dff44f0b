/*
 * Runs a server as a child process and drives it through callers on real loopback connections. The
 * server's output goes to a file, and startup, port lookup and output waits all work by rereading
 * that file. A caller hides three transports behind one interface: typed keys get the framing of
 * their transport, and arriving bytes lose theirs before they reach a byte log and an emulated
 * screen. No thread reads in the background, so the screen changes only while a wait is running.
 * The dialogue helpers build on this by waiting for a prompt before answering it.
 */
#include "tests/serve/serve_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include <libssh/libssh.h>

#include "platform/clock.h"
#include "serve/accounts.h"

extern char** environ;

namespace serve_fixture {

namespace {

using platform::now_ms;

}  // namespace

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  // Inserting an empty or unopened file's buffer sets failbit on the string stream, yet str()
  // still gives "".
  all << in.rdbuf();
  return all.str();
}

Server::Server(const game_fixture::GameDir& dir, std::vector<std::string> config, int open_files) {
  std::string text = "TelnetPort 0\nSSHPort 0\nWebPort 0\n";
  for (const std::string& line : config) text += line + "\n";
  dir.write("XYBOR.CFG", text);
  out_path_ = dir.file("serve.out");
  harness::ProgramOptions o = game_fixture::program(dir, {"serve", dir.path()});
  // The environment is made before the fork.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  // A change "NAME=value" replaces each inherited NAME, while a bare "NAME" only removes it.
  // Comparing with "NAME=" keeps a variable such as NAMES untouched.
  for (const std::string& change : o.env) {
    std::string name = change.substr(0, change.find('='));
    for (auto it = env.begin(); it != env.end();)
      it = it->compare(0, name.size() + 1, name + "=") == 0 ? env.erase(it) : it + 1;
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  // These pointers reach into the strings of env and args, so neither vector may change before
  // execve. Both arrays must end in a null pointer.
  std::vector<char*> envp, argv;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {o.path};
  args.insert(args.end(), o.args.begin(), o.args.end());
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // O_TRUNC drops an earlier server's output in the same directory, whose port lines would
  // otherwise be taken for this one's. O_CLOEXEC closes this descriptor at exec, but the dup2
  // copies on 1 and 2 don't inherit the flag and stay open.
  int out = open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  pid_ = fork();
  if (pid_ == 0) {
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out, 1);
    dup2(out, 2);
    if (chdir(o.cwd.c_str()) != 0) _exit(126);
    // A resource limit survives exec, so setting it in the child binds the server and leaves the
    // test process as it was.
    if (open_files > 0) {
      rlimit limit{static_cast<rlim_t>(open_files), static_cast<rlim_t>(open_files)};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(125);
    }
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails. _exit skips the exit handlers and stdio buffers copied from
    // the test process. The codes 125, 126 and 127 tell a failed limit, chdir and exec apart.
    _exit(127);
  }
  close(out);
  if (pid_ < 0) {
    error_ = "cannot fork";
    return;
  }
  // Up once it names the ports it listens on (or gone with a message).
  struct Port {
    const char* kind;
    const char* keyword;
  };
  const Port ports[] = {{"telnet", "TelnetPort"}, {"SSH", "SSHPort"}, {"web", "WebPort"}};
  long end = now_ms() + 15000;
  while (now_ms() < end) {
    std::string seen = output();
    bool all = true;
    for (const Port& p : ports) {
      // A port turned off is not waited for: with "WebPort Off" in the configuration, only the
      // telnet and SSH lines are needed.
      bool off = text.find(std::string(p.keyword) + " Off") != std::string::npos;
      if (!off && seen.find(std::string("Serve: ") + p.kind + " on") == std::string::npos) all = false;
    }
    if (all) return;
    int status;
    // WNOHANG returns 0 while the server runs. Once it is reaped the pid may be reused by the
    // system, so pid_ becomes -1 and the destructor won't signal a stranger. The status is kept
    // for stop().
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = status;
      pid_ = -1;
      error_ = "the server ended at once:\n" + seen;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The server is still running here and pid_ still names it, so the destructor ends it.
  error_ = "the server named no ports within 15 s:\n" + output();
}

Server::~Server() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    // SIGKILL can't be caught, so this blocking wait ends soon, and it keeps the child from
    // staying a zombie.
    waitpid(pid_, nullptr, 0);
  }
}

std::string Server::output() const { return read_file(out_path_); }

bool Server::wait_output(const std::string& text, int timeout_ms) const {
  long end = now_ms() + timeout_ms;
  // The whole output is searched each time, so text printed before the call counts too.
  while (output().find(text) == std::string::npos) {
    if (now_ms() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

int Server::port(const std::string& kind) const {
  std::string seen = output();
  std::string key = "Serve: " + kind + " on ";
  size_t at = seen.find(key);
  if (at == std::string::npos) return 0;
  size_t p = seen.find(" port ", at);
  // The 6 is the length of " port ": in "Serve: web on x port 8123" the parse starts at the 8 and
  // yields 8123.
  return p == std::string::npos ? 0 : std::atoi(seen.c_str() + p + 6);
}

int Server::stop(int timeout_ms) {
  // With no child left, the saved status is decoded again, so a second stop() gives the same
  // answer as the first. A server ended by signal 9 gives 137.
  if (pid_ <= 0) return status_ < 0 ? -1 : (WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_));
  kill(pid_, SIGTERM);
  long end = now_ms() + timeout_ms;
  while (now_ms() < end) {
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      status_ = status;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

// A failure to bind or connect leaves fd_ at -1, which connected() reports. WebSocket callers are
// always decoded as UTF-8, whatever utf8_terminal says.
NetCaller::NetCaller(int port, Kind kind, bool utf8_terminal, const std::string& from)
    : kind_(kind), utf8_(utf8_terminal || kind == Kind::websocket) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Binding before connect fixes the source address; the zeroed port lets the system pick one.
  if (fd >= 0 && !from.empty()) {
    sockaddr_in source{};
    source.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &source.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
      close(fd);
      return;
    }
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    if (fd >= 0) close(fd);
    return;
  }
  // Without this, Nagle's algorithm could hold back small writes such as single keys.
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  fd_ = fd;
  if (kind_ == Kind::websocket) {
    send_raw("GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    // The answer's head, up to its blank line, is not screen data.
    std::string head;
    long end = now_ms() + 5000;
    while (head.find("\r\n\r\n") == std::string::npos && now_ms() < end) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char c;
      // One byte at a time, so that frames sent right behind the head stay in the socket for
      // take().
      if (read(fd_, &c, 1) != 1) break;
      head += c;
    }
    // Without a 101 status there was no upgrade, and hanging up makes connected() false.
    if (head.find(" 101 ") == std::string::npos) hang_up();
  }
}

// The caller takes over the descriptor: hang_up() or the destructor closes it.
NetCaller::NetCaller(DoorSocket door) : fd_(door.fd), kind_(Kind::telnet), utf8_(false) {}

// Every early return leaves fd_ at -1, so connected() is false until the shell has been granted.
// The session and channel are stored as soon as they exist, so hang_up() can free them after a
// failure at any step.
NetCaller::NetCaller(int port, const std::string& user, const std::string& password, int cols, int rows, void* key)
    : kind_(Kind::ssh), utf8_(true) {
  ssh_session s = ssh_new();
  if (!s) return;
  ssh_ = s;
  unsigned int p = static_cast<unsigned int>(port);
  long timeout = 20;
  ssh_options_set(s, SSH_OPTIONS_HOST, "127.0.0.1");
  ssh_options_set(s, SSH_OPTIONS_PORT, &p);
  ssh_options_set(s, SSH_OPTIONS_USER, user.c_str());
  ssh_options_set(s, SSH_OPTIONS_TIMEOUT, &timeout);
  // The test's own server: its fresh host key is taken as it is.
  if (ssh_connect(s) != SSH_OK) return;
  ssh_key server_key = nullptr;
  // Taken before the login, so the fingerprint is there even when the login is refused.
  if (ssh_get_server_publickey(s, &server_key) == SSH_OK) {
    unsigned char* hash = nullptr;
    size_t len = 0;
    if (ssh_get_publickey_hash(server_key, SSH_PUBLICKEY_HASH_SHA256, &hash, &len) == SSH_OK) {
      char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, len);
      if (text) host_fingerprint_ = text;
      ssh_string_free_char(text);
      ssh_clean_pubkey_hash(&hash);
    }
    ssh_key_free(server_key);
  }
  ssh_key k = static_cast<ssh_key>(key);
  if (k && password.empty()) {
    // The key alone, signed.
    auth_ = ssh_userauth_publickey(s, nullptr, k);
  } else {
    // A client with a key offers it first, as OpenSSH does, then gives the password.
    if (k) ssh_userauth_try_publickey(s, nullptr, k);
    // auth_ holds the password's answer; the result of the key's offer is not kept.
    auth_ = ssh_userauth_password(s, nullptr, password.c_str());
  }
  if (auth_ != SSH_AUTH_SUCCESS) return;
  ssh_channel c = ssh_channel_new(s);
  if (!c) return;
  channel_ = c;
  // The terminal is requested before the shell, so the shell starts with its size already known.
  if (ssh_channel_open_session(c) != SSH_OK || ssh_channel_request_pty_size(c, "ansi", cols, rows) != SSH_OK ||
      ssh_channel_request_shell(c) != SSH_OK)
    return;
  fd_ = ssh_get_fd(s);
}

NetCaller::~NetCaller() { hang_up(); }

void NetCaller::hang_up() {
  // The channel goes before its session, since ssh_free also releases the channels the session
  // still has. Clearing both pointers makes a second call, such as the destructor's after an
  // explicit hang-up, do nothing.
  if (kind_ == Kind::ssh) {
    if (channel_) {
      ssh_channel_close(static_cast<ssh_channel>(channel_));
      ssh_channel_free(static_cast<ssh_channel>(channel_));
    }
    if (ssh_) {
      ssh_disconnect(static_cast<ssh_session>(ssh_));
      ssh_free(static_cast<ssh_session>(ssh_));
    }
    channel_ = ssh_ = nullptr;
    fd_ = -1;  // libssh's own
    return;
  }
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void NetCaller::send_raw(std::string_view bytes) {
  // send may take only part of the bytes, so the loop drops what has gone and sends the rest.
  // MSG_NOSIGNAL turns a broken connection into an error return instead of a SIGPIPE that would
  // end the test process.
  while (fd_ >= 0 && !bytes.empty()) {
    ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void NetCaller::window(int cols, int rows) {
  if (kind_ == Kind::ssh) {
    if (channel_) ssh_channel_change_pty_size(static_cast<ssh_channel>(channel_), cols, rows);
    return;
  }
  if (kind_ != Kind::telnet) return;
  send_raw(od::telnet::window_size_report(cols, rows));
}

// Fed to the local screen only: nothing is sent, and received() keeps its bytes.
void NetCaller::wipe_screen() { screen_.feed("\x1b[0m\x1b[2J\x1b[H"); }

void NetCaller::type(std::string_view keys) {
  if (kind_ == Kind::ssh) {
    if (channel_) ssh_channel_write(static_cast<ssh_channel>(channel_), keys.data(), static_cast<uint32_t>(keys.size()));
    return;
  }
  if (kind_ == Kind::telnet) {
    std::string wire;
    for (char c : keys) {
      wire += c;
      if (c == '\r') wire += '\0';
      // 255 is telnet's IAC, so as data it goes out doubled: 255 255.
      if (static_cast<unsigned char>(c) == 255) wire += c;
    }
    send_raw(wire);
    return;
  }
  // A browser's frame: binary, masked.
  static std::mt19937 random(12345);
  std::string frame;
  // 0x82 is the final-fragment bit plus opcode 2, binary.
  frame += static_cast<char>(0x82);
  size_t n = keys.size();
  if (n < 126) {
    frame += static_cast<char>(0x80 | n);
  } else {
    // Length code 126 announces a 16-bit length, high byte first: 300 keys give 0xFE, 0x01, 0x2C.
    // The 0x80 marks the frame as masked, which the protocol demands of clients.
    frame += static_cast<char>(0x80 | 126);
    frame += static_cast<char>(n >> 8);
    frame += static_cast<char>(n & 0xFF);
  }
  unsigned char mask[4];
  for (unsigned char& m : mask) m = static_cast<unsigned char>(random());
  frame.append(reinterpret_cast<char*>(mask), 4);
  for (size_t i = 0; i < n; ++i) frame += static_cast<char>(keys[i] ^ mask[i % 4]);
  send_raw(frame);
}

void NetCaller::take(std::string_view bytes) {
  std::string data;
  if (kind_ == Kind::ssh) {
    data.assign(bytes);
  } else if (kind_ == Kind::telnet) {
    std::vector<od::telnet::Command> commands;
    telnet_.feed(bytes, data, commands);
  } else {
    // A read can end inside a frame or hold several. Whole frames are taken off the front, and a
    // partial one waits here for the next call.
    frames_.append(bytes);
    for (;;) {
      if (frames_.size() < 2) break;
      auto b = [&](size_t i) { return static_cast<unsigned char>(frames_[i]); };
      // Bytes 0x82 0x05 mean a length of 5 and a head of 2, so the frame is complete at 7 bytes.
      // No mask is looked for, as servers send their frames unmasked.
      size_t len = b(1) & 0x7F, head = 2;
      if (len == 126) {
        if (frames_.size() < 4) break;
        len = b(2) << 8 | b(3);
        head = 4;
      } else if (len == 127) {
        if (frames_.size() < 10) break;
        len = 0;
        for (int i = 2; i < 10; ++i) len = len << 8 | b(i);
        head = 10;
      }
      if (frames_.size() < head + len) break;
      int opcode = b(0) & 0x0F;
      // Text, binary and continuation payloads count as data; pings and pongs are dropped
      // unanswered. After a close frame, data decoded in the same call still reaches the screen.
      if (opcode == 1 || opcode == 2 || opcode == 0) data += frames_.substr(head, len);
      if (opcode == 8) closed_ = true;
      frames_.erase(0, head + len);
    }
  }
  data_ += data;
  if (utf8_)
    screen_.feed_utf8(data);
  else
    screen_.feed(data);
  // The terminal answers the cursor query.
  std::string replies = screen_.take_replies();
  // Going through type() gives the reply the framing of this caller's transport.
  if (!replies.empty() && fd_ >= 0) type(replies);
}

void NetCaller::pump(int timeout_ms) {
  if (fd_ < 0 || closed_) return;
  if (kind_ == Kind::ssh) {
    char buf[16384];
    // A result of 0 without end of file only means that the time ran out, so the caller stays
    // open.
    int n = ssh_channel_read_timeout(static_cast<ssh_channel>(channel_), buf, sizeof buf, 0, timeout_ms);
    if (n > 0)
      take(std::string_view(buf, static_cast<size_t>(n)));
    else if (n == SSH_ERROR || ssh_channel_is_eof(static_cast<ssh_channel>(channel_)))
      closed_ = true;
    return;
  }
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return;
  char buf[16384];
  ssize_t n = read(fd_, buf, sizeof buf);
  // poll reported something, so 0 here is the peer's orderly close and a negative value an error;
  // both end the reading.
  if (n <= 0) {
    closed_ = true;
    return;
  }
  take(std::string_view(buf, static_cast<size_t>(n)));
}

bool NetCaller::wait_for(std::string_view utf8, int timeout_ms) {
  long end = now_ms() + timeout_ms;
  // The screen is checked before any reading, so text already showing succeeds at once, even on a
  // closed connection.
  while (!screen_.contains(utf8)) {
    if (now_ms() > end || fd_ < 0 || closed_) return screen_.contains(utf8);
    pump(20);
  }
  return true;
}

bool NetCaller::wait_screen(const std::function<bool(const harness::Screen&)>& done, int timeout_ms) {
  long end = now_ms() + timeout_ms;
  while (!done(screen_)) {
    if (now_ms() > end || fd_ < 0 || closed_) return done(screen_);
    pump(20);
  }
  return true;
}

void NetCaller::wait_quiet(int quiet_ms, int timeout_ms) {
  long end = now_ms() + timeout_ms;
  // Quiet is judged by decoded data, so telnet negotiation alone doesn't restart the period. With
  // quiet_ms 150, data arriving at 100 ms moves the earliest end to about 250 ms.
  size_t seen = data_.size();
  long still_since = now_ms();
  while (now_ms() < end && now_ms() - still_since < quiet_ms && !closed_) {
    pump(10);
    if (data_.size() != seen) {
      seen = data_.size();
      still_since = now_ms();
    }
  }
}

bool NetCaller::wait_bytes(size_t count, int timeout_ms) {
  long end = now_ms() + timeout_ms;
  // Take received().size() before an action and pass it as count: with 500, the wait ends at the
  // 501st byte.
  while (data_.size() <= count) {
    if (now_ms() > end || fd_ < 0 || closed_) return data_.size() > count;
    pump(20);
  }
  return true;
}

bool NetCaller::wait_closed(int timeout_ms) {
  long end = now_ms() + timeout_ms;
  while (!closed_ && fd_ >= 0 && now_ms() < end) pump(20);
  // True only when the peer's close was seen while reading; this side's own hang_up() does not set
  // closed_.
  return closed_;
}

std::string NetCaller::failure() const { return "caller's screen:\n" + screen_.dump(); }

// Each answer is typed only after its prompt shows. A false return leaves the dialogue where it
// stopped, for failure() to show.
bool open_account(NetCaller& caller, const std::string& name, const std::string& password) {
  if (!caller.wait_for("Name:")) return false;
  caller.type("new\r");
  if (!caller.wait_for("Name (2 to 12")) return false;
  caller.type(name + "\r");
  if (!caller.wait_for("Password (6")) return false;
  caller.type(password + "\r");
  if (!caller.wait_for("once more")) return false;
  caller.type(password + "\r");
  return caller.wait_for("Any Key", 10000);
}

bool log_in(NetCaller& caller, const std::string& name, const std::string& password) {
  if (!caller.wait_for("Name:")) return false;
  caller.type(name + "\r");
  if (!caller.wait_for("Password:")) return false;
  caller.type(password + "\r");
  return caller.wait_for("Any Key", 10000);
}

bool new_agent(NetCaller& caller, const std::string& alias) {
  // No fixed order of screens is assumed: each pass lets the output settle and answers whatever
  // shows. The bound of 14 passes ends the loop if the map never comes.
  for (int step = 0; step < 14; ++step) {
    caller.wait_quiet(150, 3000);
    const harness::Screen& s = caller.screen();
    if (s.contains("Gleckles:")) return true;
    // Once the alias shows on the screen it isn't typed again, even if the question is still
    // there.
    if (s.contains("alias") && !s.contains(alias)) {
      caller.type(alias + "\r");
    } else if (s.contains("smiley")) {
      caller.type("Y");
    } else if (s.contains("ale or")) {
      caller.type("M");
    } else if (game_fixture::login_pause(s)) {
      caller.type(" ");
    }
  }
  return caller.wait_for("Gleckles:", 2000);
}

void add_account(const game_fixture::GameDir& dir, const std::string& name, const std::string& password) {
  // Works on the accounts file in the game directory directly, so no caller or connection is
  // needed.
  serve::Accounts accounts(dir.file(serve::kAccountsFile));
  std::string error;
  accounts.create(name, password, error);
}

std::string find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string all = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The <= admits a trailing colon's empty entry: for "/bin:" the second pass starts at 5, the
  // string's length.
  while (start <= all.size()) {
    size_t colon = all.find(':', start);
    std::string dir = all.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    // An empty PATH entry stands for the current directory, so "/bin::/opt" also tries "./name"
    // between the two.
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return {};
}

}  // namespace serve_fixture
