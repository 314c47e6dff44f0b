// The account's agent: the game enters the agent whose name is the
// account's, so before a call's game starts that agent must be the
// account's own (or none yet), and once the game has made or entered it,
// its alias is recorded in the accounts file.
#include "serve/log.h"
#include "serve/players.h"
#include "serve/server.h"

namespace serve {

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

}  // namespace serve
