/*
 * Runs the login as a state machine: feed() takes keys one at a time into field_, Enter hands the
 * field to enter(), and ask() moves to the next question with its prompt. A password goes through
 * try_check() or start_job() into a PasswordJob, run at once or handed out by take_job(), and
 * job_done() turns its answer into done, closed or another question. tick() has to be called again
 * and again, since it retries a check the throttle held back and ends a login that takes too long.
 * Output is appended to out; nothing here touches a socket.
 */
#include "serve/login.h"

#include <strings.h>

#include <cstring>

namespace serve {

namespace {

constexpr const char* kPrompt = "\x1b[1;37m";
constexpr const char* kPlain = "\x1b[0m";
constexpr const char* kWarn = "\x1b[1;31m";

bool is_word(const std::string& s, const char* word) { return strcasecmp(s.c_str(), word) == 0; }

}  // namespace

Login::Login(Accounts& accounts, Throttle& throttle, Options options)
    : accounts_(accounts), throttle_(throttle), options_(std::move(options)) {}

void Login::wipe(std::string& s) {
  // Through volatile, so that the compiler cannot drop writes to memory that is about to be given
  // up.
  volatile char* p = s.data();
  for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

void Login::start(long now_ms, std::string& out) {
  started_ms_ = now_ms;
  // Set once for the whole login: failed attempts and new questions do not extend it.
  deadline_ms_ = now_ms + kTimeoutMs;
  out += "\x1b[0m\x1b[2J\x1b[H\r\n";
  out += "  \x1b[1;33mX Y B O R\x1b[0m   hunt Dr. Xybor through the hundred zones\r\n";
  out += "  \x1b[36m" + options_.system_name + "\x1b[0m\r\n\r\n";
  if (options_.apply_only) {
    ask(State::new_name, out);
    return;
  }
  out += "  Log in with your account's name and password; the name NEW opens an account.\r\n"
         "  Your agent in the game has an alias of its own, chosen on your first call.\r\n";
  if (options_.charset_choice)
    out += std::string("  Characters: ") + (options_.utf8 ? "UTF-8" : "CP437 (the PC's)") +
           ". The name UTF8 or CP437 changes them.\r\n";
  ask(State::name, out);
}

void Login::ask(State state, std::string& out) {
  state_ = state;
  field_.clear();
  secret_ = false;
  field_max_ = kNameMax;
  out += "\r\n";
  switch (state) {
    case State::name:
      out += std::string("  ") + kPrompt + "Name: " + kPlain;
      break;
    case State::password:
      secret_ = true;
      field_max_ = kPasswordMax;
      out += std::string("  ") + kPrompt + "Password: " + kPlain;
      break;
    case State::new_name:
      out += "  A new account. Its name and password are what you log in with here; on your\r\n"
             "  first call the game then asks for your agent's alias, the name others see.\r\n";
      out += std::string("  ") + kPrompt + "Name (2 to 12 characters, no ` or @): " + kPlain;
      break;
    case State::new_password:
      secret_ = true;
      field_max_ = kPasswordMax;
      out += std::string("  ") + kPrompt + "Password (6 to 64 characters): " + kPlain;
      break;
    case State::new_again:
      secret_ = true;
      field_max_ = kPasswordMax;
      out += std::string("  ") + kPrompt + "The same password once more: " + kPlain;
      break;
    default:
      break;
  }
}

void Login::close(const std::string& words, const std::string& reason, std::string& out) {
  out += "\r\n  " + words + "\r\n";
  // For close_reason(); the caller sees only words.
  reason_ = reason;
  state_ = State::closed;
  wipe(field_);
  wipe(password_);
}

void Login::feed(std::string_view keys, long now_ms, std::string& out) {
  for (unsigned char c : keys) {
    // Looked at before each key, since one buffer may hold more keys than the login needed; the
    // rest are dropped.
    if (state_ == State::done || state_ == State::closed) return;
    key(c, now_ms, out);
  }
}

void Login::key(unsigned char c, long now_ms, std::string& out) {
  if (escape_ == 1) {  // a key's escape sequence: none of them means anything here
    // An up arrow, ESC [ A, takes escape_ through 1, 2 and 0 and leaves nothing in the field; any
    // other byte after ESC is swallowed alone.
    escape_ = (c == '[' || c == 'O') ? 2 : 0;
    return;
  }
  if (escape_ == 2) {
    if (c >= 0x40 && c <= 0x7e) escape_ = 0;
    else if (c < 0x20 || c > 0x3f) ++junk_;
    return;
  }
  // Without this, the LF of a CR LF after the name would enter an empty password.
  bool pair = after_cr_ && (c == '\n' || c == 0);
  after_cr_ = false;
  if (pair) return;
  if (c == 0x1b) {
    escape_ = 1;
  } else if (c == '\r' || c == '\n') {
    after_cr_ = c == '\r';
    if (state_ != State::checking) enter(now_ms, out);
  } else if (c == '\b' || c == 127) {
    if (!field_.empty() && state_ != State::checking) {
      // The field holds only printable ASCII, so one byte is one column to rub out.
      field_.pop_back();
      out += "\b \b";
    }
  } else if (c >= 0x20 && c < 0x7f && field_.size() < field_max_ && state_ != State::checking) {
    field_ += static_cast<char>(c);
    out += secret_ ? '*' : static_cast<char>(c);
  } else {
    // Characters beyond field_max_ and text typed while a password is being checked count as junk
    // too.
    ++junk_;
  }
  if (junk_ > kJunkLimit && state_ != State::closed)
    close("Your terminal sends what nobody types. Goodbye.", "junk on the line", out);
}

void Login::enter(long now_ms, std::string& out) {
  out += "\r\n";
  std::string typed = field_;
  wipe(field_);
  switch (state_) {
    case State::name: {
      name_ = trim_name(typed);
      if (name_.empty()) {
        ask(State::name, out);
      } else if (is_word(name_, "new")) {
        ask(State::new_name, out);
      } else if (options_.charset_choice && (is_word(name_, "utf8") || is_word(name_, "utf-8"))) {
        options_.utf8 = true;
        out += "  Characters: UTF-8.\r\n";
        ask(State::name, out);
      } else if (options_.charset_choice && is_word(name_, "cp437")) {
        options_.utf8 = false;
        out += "  Characters: CP437.\r\n";
        ask(State::name, out);
      } else {
        // Asked for an unknown name as well; job_done() shows the caller the same words for both
        // failures.
        ask(State::password, out);
      }
      break;
    }
    case State::password: {
      password_ = typed;
      wipe(typed);
      // Set before the throttle is asked: when it says wait, tick() finds the login in this state
      // and tries again.
      state_ = State::checking;
      try_check(now_ms, out);
      break;
    }
    case State::new_name: {
      name_ = trim_name(typed);
      std::string why;
      if (!valid_name(name_, why)) {
        out += "  " + why + "\r\n";
        // The words the Name prompt takes as commands cannot be account names, or their owners
        // could not log in there; they are refused even where charset_choice is off.
        ask(State::new_name, out);
      } else if (is_word(name_, "new") || is_word(name_, "utf8") || is_word(name_, "utf-8") ||
                 is_word(name_, "cp437") || accounts_.exists(name_)) {
        out += "  That name is taken; choose another.\r\n";
        ask(State::new_name, out);
      } else if (options_.agent_named && options_.agent_named(name_)) {
        out += "  That name is taken by an agent of this game; choose another.\r\n";
        ask(State::new_name, out);
      } else {
        ask(State::new_password, out);
      }
      break;
    }
    case State::new_password:
      if (typed.size() < kPasswordMin) {
        out += "  A password has at least 6 characters.\r\n";
        wipe(typed);
        ask(State::new_password, out);
      } else {
        password_ = typed;
        wipe(typed);
        ask(State::new_again, out);
      }
      break;
    case State::new_again: {
      bool same = typed == password_;
      wipe(typed);
      if (!same) {
        wipe(password_);
        out += "  The two passwords differ.\r\n";
        ask(State::new_password, out);
        break;
      }
      start_job(PasswordJob::Kind::create, now_ms, out);
      break;
    }
    default:
      break;
  }
}

void PasswordJob::run(Accounts& accounts) {
  if (kind == Kind::verify) {
    Accounts::Check answer = accounts.verify(name, password);  // name: the account's spelling
    ok = answer == Accounts::Check::ok;
    known = answer != Accounts::Check::unknown;
  } else {
    ok = accounts.create(name, password, error);
  }
  volatile char* p = password.data();
  for (size_t i = 0; i < password.size(); ++i) p[i] = 0;
  password.clear();
}

void Login::start_job(PasswordJob::Kind kind, long now_ms, std::string& out) {
  // try_check() has put the address's turn in job_, so it is carried over the reset that clears
  // the last job's answer.
  Throttle::Turn turn = std::move(job_.turn);
  job_ = PasswordJob{};
  job_.kind = kind;
  job_.turn = std::move(turn);
  job_.name = name_;
  job_.password = password_;
  wipe(password_);
  state_ = State::checking;
  // The state stays checking until job_done() brings the answer back, and the two job flags keep
  // tick() from starting a second check meanwhile.
  if (options_.jobs_elsewhere) {
    job_waiting_ = true;
    return;
  }
  job_.run(accounts_);
  job_done(job_, now_ms, out);
}

bool Login::take_job(PasswordJob& job) {
  if (!job_waiting_) return false;
  job_waiting_ = false;
  job_out_ = true;
  job = std::move(job_);
  job_ = PasswordJob{};
  return true;
}

void Login::try_check(long now_ms, std::string& out) {
  long wait = 0;
  if (!throttle_.begin(options_.address, now_ms, job_.turn, wait)) {
    // At 10000 ms with a wait of 2000 the next try is due at 12000; password_ is kept until then.
    check_at_ms_ = now_ms + wait;
    return;
  }
  start_job(PasswordJob::Kind::verify, now_ms, out);
}

void Login::job_done(PasswordJob& job, long now_ms, std::string& out) {
  job_out_ = false;
  // The turn is finished even if the login was closed while the job was away; the late answer
  // itself is then dropped.
  job.turn.finish(job.ok, now_ms);
  if (state_ != State::checking) return;
  if (job.kind == PasswordJob::Kind::create) {
    if (!job.ok) {
      // enter() has already asked exists(), but another caller may have opened the name since.
      // Other errors go to the log, and the caller gets a general sentence.
      bool taken = job.error == "That name is taken.";
      if (options_.log && !taken) options_.log("Account: " + job.error);
      out += "  " + (taken ? job.error : std::string("The account cannot be opened now.")) + "\r\n";
      ask(State::new_name, out);
      return;
    }
    if (options_.log) options_.log("Account: " + job.name + " opened (" + options_.what + ")");
    account_ = job.name;
    out += "  Welcome, " + job.name + ". Your account is open.\r\n";
    state_ = State::done;
    return;
  }
  if (job.ok) {
    account_ = job.name;
    if (options_.log) options_.log("Login: " + job.name + " (" + options_.what + ")");
    state_ = State::done;
    return;
  }
  ++failures_;
  // What was typed at Name is logged only when it is an account's name: a
  // caller may have typed the password there.
  if (options_.log)
    options_.log("Login failed: " + (job.known ? "name \"" + job.name + "\"" : std::string("no account of that name")) +
                 ", attempt " + std::to_string(failures_) + " (" + options_.what + ")");
  out += std::string("  ") + kWarn + "Wrong name or password." + kPlain + "\r\n";
  if (failures_ >= kFailuresPerLine) {
    close("Too many failed logins. Goodbye.", "five failed logins", out);
    return;
  }
  ask(State::name, out);
}

void Login::tick(long now_ms, std::string& out, bool busy) {
  if (state_ == State::done || state_ == State::closed) return;
  if (state_ == State::checking && !job_waiting_ && !job_out_ && now_ms >= check_at_ms_)
    try_check(now_ms, out);
  long deadline = deadline_ms_;
  // Worked out afresh on each tick and not stored: for a login 45 s old, busy moves the deadline
  // from 180 s to 30 s and ends it now, while without busy it still has until 180 s.
  if (busy && started_ms_ + kBusyTimeoutMs < deadline) deadline = started_ms_ + kBusyTimeoutMs;
  // The state is looked at again, because a check run at once in try_check() may have ended the
  // login.
  if (state_ != State::done && state_ != State::closed && now_ms >= deadline)
    close("The login timed out. Goodbye.", busy ? "login timed out (the lines are nearly full)" : "login timed out",
          out);
}

}  // namespace serve
