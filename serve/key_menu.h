// The account menu an SSH caller meets after a password login when the SSH
// client offered keys that are not on the account: play, add the offered
// key (so that the next login needs no password), or leave. It reads the
// caller's keys as clean bytes and writes plain ANSI text, as the login
// dialogue does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "serve/accounts.h"

namespace serve {

class KeyMenu {
 public:
  static constexpr long kTimeoutMs = 3 * 60 * 1000;

  // offered: the client's keys ("TYPE BASE64") not on the account.
  KeyMenu(Accounts& accounts, std::string account, std::vector<std::string> offered);
  void start(long now_ms, std::string& out);
  void feed(std::string_view keys, long now_ms, std::string& out);
  void tick(long now_ms, std::string& out);
  bool done() const { return state_ == State::play; }
  bool closed() const { return state_ == State::closed; }
  const std::string& close_reason() const { return reason_; }
  // What the log says of keys added.
  std::vector<std::string> take_log();

 private:
  enum class State { menu, play, closed };
  void show(std::string& out);
  Accounts& accounts_;
  std::string account_;
  std::vector<std::string> offered_;
  State state_ = State::menu;
  std::string reason_;
  long deadline_ms_ = 0;
  std::vector<std::string> log_;
};

}  // namespace serve
