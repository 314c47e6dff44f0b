// The server for tests: `xybor serve` (the test build, so its games follow
// the scripted clock and dice) on a game directory of the test's own, every
// port on a free one that the server reports, and callers that reach it
// over real connections.
//
//   game_fixture::GameDir dir;
//   serve_fixture::Server server(dir, {"WebPort Off"});
//   ASSERT_TRUE(server.ok()) << server.error();
//   serve_fixture::NetCaller anna(server.port("telnet"));
//   ASSERT_TRUE(serve_fixture::open_account(anna, "Anna", "secret1")) << anna.failure();
//   ASSERT_TRUE(serve_fixture::new_agent(anna, "Zapper")) << anna.failure();
//   EXPECT_EQ(server.stop(), 0);
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/door/telnet_codec.h"
#include "tests/fixture/game_dir.h"
#include "tests/harness/screen.h"

namespace serve_fixture {

class Server {
 public:
  // XYBOR.CFG: every port 0 (any free one), then `config` (later lines win).
  // open_files > 0: the server runs with that limit of open descriptors.
  explicit Server(const game_fixture::GameDir& dir, std::vector<std::string> config = {}, int open_files = 0);
  ~Server();  // kills a server still running
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // "telnet", "SSH" or "web"; 0 when the server does not listen for it.
  int port(const std::string& kind) const;
  pid_t pid() const { return pid_; }
  // What the server printed (its log lines).
  std::string output() const;
  bool wait_output(const std::string& text, int timeout_ms = 5000) const;
  // SIGTERM; the exit code (-1: still running after timeout_ms, 128+N signal N).
  int stop(int timeout_ms = 30000);

 private:
  std::string out_path_;
  std::string error_;
  pid_t pid_ = -1;
  int status_ = -1;
};

// A caller on a TCP connection: a telnet client that lets the server lead
// (it answers the cursor query as a terminal does), or a browser's
// WebSocket. What arrives is decoded into an 80 x 24 screen.
class NetCaller {
 public:
  enum class Kind { telnet, websocket, ssh };
  // from: the loopback address the call comes from (127.0.0.1 unless named).
  explicit NetCaller(int port, Kind kind = Kind::telnet, bool utf8_terminal = false, const std::string& from = "");
  // An SSH client (libssh's) logged in with a password, a terminal of
  // cols x rows (80 x 24 unless told). With a key (an ssh_key) and no
  // password it logs in with the key; with both it offers the key first.
  NetCaller(int port, const std::string& user, const std::string& password, int cols = 80, int rows = 24,
            void* key = nullptr);
  // The caller's end of a DOOR32 socket the game was given (telnet framing).
  struct DoorSocket {
    int fd;
  };
  explicit NetCaller(DoorSocket door);
  ~NetCaller();
  NetCaller(const NetCaller&) = delete;
  NetCaller& operator=(const NetCaller&) = delete;

  bool connected() const { return fd_ >= 0; }
  // Keys as a terminal sends them (telnet: Enter as CR NUL; WebSocket: a
  // masked frame each call).
  void type(std::string_view keys);
  void send_raw(std::string_view bytes);
  // The window changes size: telnet's NAWS report, SSH's window change.
  void window(int cols, int rows);
  // The terminal's screen is wiped (as a window's resize may leave it): what
  // shows afterwards is only what arrives from then on.
  void wipe_screen();
  bool wait_for(std::string_view utf8, int timeout_ms = 5000);
  // The screen as `done` has it (a screen drawn whole, say); the timeout
  // is one only a failure reaches.
  bool wait_screen(const std::function<bool(const harness::Screen&)>& done, int timeout_ms = 30000);
  // Nothing arrives for quiet_ms: for a wait where nothing is to come.
  void wait_quiet(int quiet_ms = 150, int timeout_ms = 5000);
  // The server closed the connection.
  bool wait_closed(int timeout_ms = 5000);
  // Something more than the first `count` bytes has arrived.
  bool wait_bytes(size_t count, int timeout_ms = 5000);
  void hang_up();
  const harness::Screen& screen() const { return screen_; }
  const std::string& received() const { return data_; }  // framing taken off
  std::string failure() const;
  // SSH: the answer to the login (SSH_AUTH_SUCCESS 0) and the server's host
  // key's fingerprint ("SHA256:...").
  int auth_result() const { return auth_; }
  const std::string& host_fingerprint() const { return host_fingerprint_; }

 private:
  void pump(int timeout_ms);
  void take(std::string_view bytes);
  int fd_ = -1;
  void* ssh_ = nullptr;      // ssh_session
  void* channel_ = nullptr;  // ssh_channel
  Kind kind_;
  bool utf8_;
  bool closed_ = false;
  od::telnet::Decoder telnet_;
  std::string frames_;  // WebSocket bytes not yet a whole frame
  std::string data_;
  harness::Screen screen_;
  int auth_ = -1;
  std::string host_fingerprint_;
};

// From the Name: prompt: the name NEW, then the name and the password twice.
bool open_account(NetCaller& caller, const std::string& name, const std::string& password);
// From the Name: prompt: an existing account.
bool log_in(NetCaller& caller, const std::string& name, const std::string& password);
// From the game's opening screen to the first map of a new agent.
bool new_agent(NetCaller& caller, const std::string& alias);

// An account made beforehand, as the dialogue would make it.
void add_account(const game_fixture::GameDir& dir, const std::string& name, const std::string& password);

// The whole file, or "" when it cannot be read.
std::string read_file(const std::string& path);

// A client program on PATH, or "" (the test then says so and is skipped).
std::string find_program(const std::string& name);

}  // namespace serve_fixture
