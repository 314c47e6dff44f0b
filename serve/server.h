// `xybor serve`: the supervisor process. It listens for telnet, SSH and web
// callers, logs them in against the accounts, gives each a free node, starts
// the game for the call as its own `xybor` process and carries the bytes
// between the two. It runs no game rules. One thread runs every line but
// the SSH sessions, which have a thread each (ssh.h) and join this loop
// through a socket once the caller has logged in. The class's work is in
// the files server_*.cpp, each named for what it holds.
#pragma once

#include <poll.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "serve/accounts.h"
#include "serve/boards.h"
#include "serve/call.h"
#include "serve/front_page.h"
#include "serve/lines.h"
#include "serve/login.h"
#include "serve/players.h"
#include "serve/settings.h"
#include "serve/throttle.h"

namespace serve {

class SshServer;

class Server {
 public:
  static constexpr int kMaxCalls = 256;
  static constexpr long kDetectMs = 1500;
  static constexpr long kEndingMs = 20000;  // a game asked to end gets this long before SIGKILL
  static constexpr size_t kOutLimit = 1 << 20;
  static constexpr int kPasswordWorkers = 4;  // each hash takes 64 MiB for a moment
  static constexpr long kAcceptPauseMs = 1000;  // out of descriptors: accepting rests this long
  static constexpr int kProxyHeaderMs = 2000;   // a proxy's PROXY header comes within this
  static constexpr long kBusyHttpMs = 10000;    // a web request's time while the lines are nearly full
  static constexpr long kBindCheckMs = 2000;    // a first call's new agent is looked for this often

  Server(Settings settings, std::string program);
  ~Server();
  // Opens the ports; false with error naming the setting at fault.
  bool open(std::string& error);
  // Runs until SIGTERM or SIGINT and every call has ended; returns 0.
  int run();

  // From an SSH thread: a logged-in caller (or one applying) on fd.
  // offered: the keys ("TYPE BASE64") the client offered, when it logged in
  // with the password.
  void arrive(int fd, const std::string& account, bool apply, const std::string& address, const std::string& what,
              const std::vector<std::string>& offered = {});
  // From an SSH thread: the pty of the call on fd (the server's end of its
  // bridge) has this terminal type and size, or a new size.
  void ssh_window(int fd, const std::string& terminal, int cols, int rows);
  // The game's calendar for the front page's news (the real date unless set).
  void set_today(TodayFn today) { today_ = today; }

 private:
  struct Listener {
    int fd;
    Transport kind;
  };
  struct Arrival {
    int fd;
    std::string account;
    bool apply;
    std::string address, what;
    std::vector<std::string> offered;
  };

  // The server (server.cpp): its start, the loop and the stop.
  void wake();  // the loop wakes for news from another thread
  void log_account_problems();
  void begin_shutdown();
  void tick(long now);
  long next_wake(long now) const;
  void close_finished_lines(long now);
  void poll_list(long now, std::vector<pollfd>& fds, std::vector<std::pair<int, int>>& owners);
  void woken();
  void event(int id, int side, short revents);

  // The ports and the lines that reach them (server_accept.cpp).
  bool listen_on(int port, Transport kind, const char* setting, std::string& error);
  bool open_listeners(std::string& error);
  void close_listeners();
  void accept_on(const Listener& l);
  void accept_failed();  // accept4 failed: errno says why
  void refuse_line(int fd, Transport kind, const std::string& address, const std::string& what, bool own_address);
  void new_line(int fd, Transport kind, const std::string& address, const std::string& what, LineLimit::Slot slot);
  // The caller's address of a new line: a proxy's (ServeProxyAddresses)
  // is read from its PROXY header. False: the line was refused and closed.
  bool proxied_address(int fd, Transport kind, std::string& address, std::string& peer);
  void refuse_proxy_header(const std::string& address, const std::string& what);
  void take_arrivals();

  // One caller's line (server_client.cpp).
  void caller_event(Call& c, short revents);
  void read_caller(Call& c);
  void caller_hung_up(Call& c);
  bool unframe(Call& c, std::string_view in, std::string& data);  // false: the line is dropped
  void caller_data(Call& c, std::string data);
  void detect_reply(Call& c, const std::string& data);
  void detected(Call& c, bool utf8);
  void send_text(Call& c, const std::string& text);  // the server's own words
  void send_game_bytes(Call& c, std::string_view bytes);
  void flush(Call& c);
  void close_line(Call& c, const std::string& words, const std::string& reason);
  void drop(Call& c, const std::string& reason);

  // The login dialogue and one call an account (server_login.cpp).
  void start_login(Call& c);
  void login_step(Call& c, const std::string& out);  // after the dialogue moved
  void logged_in(Call& c);
  void take_waiting_place(Call& c, Call& other);  // other: the account's call that waits
  void second_login(Call& c, Call& other);        // other: the account's call that plays

  // The password workers (server_passwords.cpp).
  void start_password_workers();
  void stop_password_workers();
  void post_password_job(int call_id, PasswordJob job);
  void password_worker();
  void take_finished_jobs();

  // The account's agent (server_agent.cpp).
  bool agent_is_the_accounts(Call& c);
  void record_agent(Call& c);

  // The node and the game process (server_game.cpp).
  bool node_busy(int node) const;
  int free_node() const;  // 0: none
  void hand_out_node(Call& c);
  void game_event(Call& c, short revents);
  void drain_game(Call& c);
  void read_game(Call& c);
  void end_game(Call& c, const std::string& words);
  void game_ended(Call& c, int status);
  void reap();

  // RLogin: the boards' callers (rlogin_call.cpp).
  bool rlogin_admit(Call& c);                  // a new line: false when refused
  bool rlogin_read(Call& c, std::string_view in, std::string& data);  // false: the line is closed
  void rlogin_refuse(Call& c, const std::string& why);
  void rlogin_window(Call& c);

  Settings settings_;
  std::string program_;
  Accounts accounts_;
  Throttle throttle_;
  Boards boards_;
  LineLimit lines_;
  AgentNames agent_names_;
  std::unique_ptr<SshServer> ssh_;
  std::vector<Listener> listeners_;
  std::map<int, std::unique_ptr<Call>> calls_;
  int next_id_ = 1;
  int wake_[2] = {-1, -1};
  bool stopping_ = false;
  long accept_paused_until_ = 0;  // out of descriptors: listeners rest until then
  bool out_of_descriptors_ = false;
  long descriptors_logged_ms_ = 0;
  int spare_fd_ = -1;  // given up to write the log when descriptors run out
  long problems_checked_ms_ = 0;
  std::string xterm_dir_;
  std::mutex arrivals_mutex_;
  std::vector<Arrival> arrivals_;
  // Password checks and hashes run on workers, so that a login never holds
  // up the other lines; the answers come back through the wake pipe.
  std::mutex jobs_mutex_;
  std::condition_variable jobs_ready_;
  std::deque<std::pair<int, PasswordJob>> jobs_;     // by call id
  std::vector<std::pair<int, PasswordJob>> finished_;
  std::vector<std::thread> workers_;
  bool workers_stop_ = false;

  // The callers' terminals (server_window.cpp).
  struct WindowNews {
    int fd;
    std::string terminal;
    int cols, rows;
  };
  void take_window_news();
  void window_seen(Call& c);      // after the caller's telnet framing was read
  void window_to_game(Call& c);   // the game learns a new size
  std::mutex window_mutex_;
  std::vector<WindowNews> window_news_;

  // The web port (server_web.cpp).
  bool find_xterm(std::string& error);  // xterm_dir_ for WebPort
  void web_request(Call& c);
  std::string front_page_html();
  static std::string page_response(const std::string& html);
  TodayFn today_ = nullptr;
  bool pc_font_ = false;
  std::unique_ptr<FrontPage> front_page_;

  // The sysop's control socket (server_control.cpp).
  struct Control {
    int fd = -1;
    std::string in, out;
    bool answered = false;
    int watching = 0;  // chat: the call id whose console this carries
  };
  bool open_control(std::string& error);
  void close_control();
  void control_fds(std::vector<pollfd>& fds, std::vector<std::pair<int, int>>& owners);
  void control_event(int id, int side, short revents);
  void control_request(Control& k, const std::string& line);
  void control_tick(long now);
  void read_console(Call& c);
  void console_closed(Call& c);
  std::string who_text();

  // The SSH caller's account menu (server_keys.cpp).
  bool start_key_menu(Call& c);  // false: nothing to offer
  void key_menu_step(Call& c, std::string_view keys);
  int control_fd_ = -1;
  int control_lock_ = -1;  // the lock on the socket's name, held while it is open
  std::string control_path_;
  std::map<int, Control> controls_;  // by descriptor
};

// The command `xybor serve [GAMEDIR]`; today is the game's calendar.
int serve_main(int argc, char** argv, TodayFn today = nullptr);

}  // namespace serve
