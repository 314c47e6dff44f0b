// The login dialogue of a call: started once the line's framing is known
// (telnet's character set detected, a WebSocket opened, an SSH caller
// applying), each step's words to the caller and its password job to the
// workers, and once logged in the rule of one call an account: a second
// login waits for the first call to end (ServeSecondLogin EndFirst) or is
// refused.
#include "platform/clock.h"
#include "serve/log.h"
#include "serve/server.h"

namespace serve {

namespace {

using platform::now_ms;

}  // namespace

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

void Server::login_step(Call& c, const std::string& out) {
  send_text(c, out);
  PasswordJob job;
  if (c.login->take_job(job)) post_password_job(c.id, std::move(job));
  if (c.login->done())
    logged_in(c);
  else if (c.login->closed())
    close_line(c, "", c.login->close_reason());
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
      take_waiting_place(c, *other);
      return;
    }
    if (other->pid > 0) {
      second_login(c, *other);
      return;
    }
  }
  hand_out_node(c);
}

void Server::take_waiting_place(Call& c, Call& other) {
  // An earlier second login waits already: this one takes its place.
  close_line(other, "\r\n  Your account has logged in on another line. Goodbye.\r\n", "the account logged in again");
  c.phase = Phase::waiting;
  c.waiting_for = other.waiting_for;
  other.waiting_for = 0;
  send_text(c, "\r\n  Your account's other call is being ended and its agent saved. A moment...\r\n");
  flush(c);
}

void Server::second_login(Call& c, Call& other) {
  const char* how = transport_name(other.transport);
  if (!settings_.end_first_call) {
    log_line(0, "Refused: " + c.account + " (" + c.what + ") plays on node " + std::to_string(other.node) +
                    " already (" + other.what + ")");
    close_line(c,
               "\r\n  " + c.account + " is playing on node " + std::to_string(other.node) + " already (" + how +
                   "); an account plays one call at a time.\r\n  Please call again when that call has ended.\r\n",
               "the account plays on another line");
    return;
  }
  log_line(other.node, "the game of " + c.account + " ends: the account logged in again (" + c.what + ")");
  send_text(other, "\x1b[0m\r\n\r\n  \x1b[1;31mYour account has logged in on another line.\x1b[0m "
                   "This call ends; your agent is being saved.\r\n");
  flush(other);
  end_game(other, "\x1b[0m\r\n  Your agent is saved. Goodbye.\r\n");
  send_text(c, "\r\n  " + c.account + " was playing on node " + std::to_string(other.node) + " (" + how +
                   "); that call is being ended and its agent saved. A moment...\r\n");
  flush(c);
  c.phase = Phase::waiting;
  c.waiting_for = other.id;
}

}  // namespace serve
