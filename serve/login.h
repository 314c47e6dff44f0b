// The login dialogue every transport shares: a name and a password, or the
// name NEW to open an account; telnet callers may also choose their
// character set here. It reads the caller's keys as clean bytes (telnet,
// WebSocket and UTF-8 framing already taken off) and writes what the
// caller sees, plain ANSI text. Keys it cannot use are dropped; a caller
// who sends more junk than any typing explains, fails five logins or
// stays too long (less long while the server is nearly full) is shown out
// (closed()). A password is checked only in the address's turn (throttle.h).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "serve/accounts.h"
#include "serve/throttle.h"

namespace serve {

// The slow part of a login: checking a password against its hash, or
// hashing a new account's. It may run on another thread (the server's
// workers) while the caller's line waits; it holds the only copy of the
// password, wiped when the job is done.
struct PasswordJob {
  enum class Kind { verify, create } kind = Kind::verify;
  std::string name;
  std::string password;
  Throttle::Turn turn;  // verify: the address's turn, finished with the answer
  // The answer.
  bool ok = false;
  bool known = false;  // verify: the name is an account's
  std::string error;   // create: why not
  void run(Accounts& accounts);
};

class Login {
 public:
  static constexpr long kTimeoutMs = 3 * 60 * 1000;
  static constexpr long kBusyTimeoutMs = 30 * 1000;  // while the server is nearly full
  static constexpr int kJunkLimit = 2048;

  struct Options {
    std::string address;           // for the throttle and the log
    std::string what;              // "telnet from 1.2.3.4:5678", for the log
    std::string system_name = "Xybor";
    bool apply_only = false;       // straight to a new account (SSH user NEW)
    bool charset_choice = false;   // telnet: the names UTF8 and CP437 switch
    bool utf8 = false;             // the character set of the moment
    // Password jobs are handed out (take_job) rather than run at once.
    bool jobs_elsewhere = false;
    std::function<void(const std::string&)> log;
    // Whether an agent of the game has this name (in any case); a new
    // account may not take it. Unset: the dialogue does not ask.
    std::function<bool(const std::string&)> agent_named;
  };

  Login(Accounts& accounts, Throttle& throttle, Options options);

  void start(long now_ms, std::string& out);
  void feed(std::string_view keys, long now_ms, std::string& out);
  // Time-outs and a password check held back by the throttle; busy: the
  // server is nearly full, and a login gets kBusyTimeoutMs from its start.
  void tick(long now_ms, std::string& out, bool busy = false);

  // A password job waiting to be run (jobs_elsewhere); false when none.
  bool take_job(PasswordJob& job);
  // The answer of the job taken.
  void job_done(PasswordJob& job, long now_ms, std::string& out);

  // When tick() has something to do next (a password check held back);
  // 0 when only the time-out is due.
  long wake_ms() const { return state_ == State::checking && !job_waiting_ && !job_out_ ? check_at_ms_ : 0; }

  bool done() const { return state_ == State::done; }
  bool closed() const { return state_ == State::closed; }
  const std::string& account() const { return account_; }
  const std::string& close_reason() const { return reason_; }
  bool utf8() const { return options_.utf8; }

 private:
  enum class State { name, password, checking, new_name, new_password, new_again, done, closed };
  void key(unsigned char c, long now_ms, std::string& out);
  void enter(long now_ms, std::string& out);
  void try_check(long now_ms, std::string& out);
  void start_job(PasswordJob::Kind kind, long now_ms, std::string& out);
  void ask(State state, std::string& out);
  void close(const std::string& words, const std::string& reason, std::string& out);
  void wipe(std::string& s);

  Accounts& accounts_;
  Throttle& throttle_;
  Options options_;
  State state_ = State::name;
  std::string field_;
  size_t field_max_ = kNameMax;
  bool secret_ = false;
  std::string name_, password_;
  std::string account_, reason_;
  int failures_ = 0;
  int junk_ = 0;
  int escape_ = 0;         // 1 after ESC, 2 inside a CSI or SS3 sequence
  bool after_cr_ = false;  // a LF or NUL right after CR is the same Enter
  long started_ms_ = 0;
  long deadline_ms_ = 0;
  long check_at_ms_ = 0;
  bool job_waiting_ = false;  // a job for take_job
  bool job_out_ = false;      // taken, its answer not back yet
  PasswordJob job_;
};

}  // namespace serve
