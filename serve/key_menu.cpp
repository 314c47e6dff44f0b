/*
 * Runs the account menu as a small state machine: start draws it and sets the deadline, feed acts
 * on keys, and tick ends it when time runs out. The state leaves menu once, for play or closed,
 * and never returns. start must come before tick, since the deadline is 0 until then. accounts is
 * held by reference and must outlive the menu.
 */
#include "serve/key_menu.h"

#include "serve/ssh_keys.h"

namespace serve {

KeyMenu::KeyMenu(Accounts& accounts, std::string account, std::vector<std::string> offered)
    : accounts_(accounts), account_(std::move(account)), offered_(std::move(offered)) {}

void KeyMenu::start(long now_ms, std::string& out) {
  deadline_ms_ = now_ms + kTimeoutMs;
  out += "\x1b[0m\x1b[2J\x1b[H\r\n  \x1b[1;33mYour account, " + account_ + "\x1b[0m\r\n";
  show(out);
}

void KeyMenu::show(std::string& out) {
  out += "\r\n    \x1b[1;37mP\x1b[0m  Play\r\n";
  if (!offered_.empty()) {
    out += std::string("    \x1b[1;37mK\x1b[0m  Add the SSH key") + (offered_.size() == 1 ? "" : "s") +
           " your client offered; then no password is asked:\r\n";
    for (const std::string& k : offered_) out += "         " + key_fingerprint(k) + "\r\n";
  }
  out += "    \x1b[1;37mQ\x1b[0m  Leave\r\n\r\n  \x1b[1;37mYour choice:\x1b[0m ";
}

void KeyMenu::feed(std::string_view keys, long now_ms, std::string& out) {
  for (char c : keys) {
    // Keys that arrive after the choice are dropped, as is the rest of the same input: pq plays
    // and the q is lost.
    if (state_ != State::menu) return;
    // Any key puts the deadline off, even one that means nothing here.
    deadline_ms_ = now_ms + kTimeoutMs;
    switch (c) {
      case 'p': case 'P': case '\r':
        out += "P\r\n";
        state_ = State::play;
        return;
      case 'q': case 'Q':
        out += "Q\r\n\r\n  Goodbye.\r\n";
        state_ = State::closed;
        reason_ = "left at the account menu";
        return;
      case 'k': case 'K': {
        if (offered_.empty()) break;
        out += "K\r\n";
        for (const std::string& k : offered_) {
          std::string error;
          // A key that is refused does not stop the others; its error is shown to the caller but
          // not logged.
          if (accounts_.add_key(account_, k, error)) {
            out += "\r\n  On your account now:\r\n         " + key_fingerprint(k) + "\r\n";
            log_.push_back("SSH key " + key_fingerprint(k) + " added to " + account_ + " by its caller");
          } else {
            out += "\r\n  Not added: " + key_fingerprint(k) + "\r\n  (" + error + ")\r\n";
          }
        }
        // Refused keys are forgotten as well, so the menu drawn next has no K line and a further K
        // does nothing.
        offered_.clear();
        show(out);
        break;
      }
      default:
        break;  // other keys mean nothing here
    }
  }
}

void KeyMenu::tick(long now_ms, std::string& out) {
  // Started at 1000 ms and left without a key, the menu closes at the first tick from 181000 on.
  if (state_ == State::menu && now_ms >= deadline_ms_) {
    out += "\r\n\r\n  The menu timed out. Goodbye.\r\n";
    state_ = State::closed;
    reason_ = "account menu timed out";
  }
}

std::vector<std::string> KeyMenu::take_log() {
  std::vector<std::string> l;
  // The swap empties log_, so each line is handed out once.
  l.swap(log_);
  return l;
}

}  // namespace serve
