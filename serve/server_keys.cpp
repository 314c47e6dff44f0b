// An SSH caller's account menu between the password login and the game:
// the keys the client offered can be put on the account there.
#include <algorithm>

#include "platform/clock.h"
#include "serve/log.h"
#include "serve/server.h"

namespace serve {

bool Server::start_key_menu(Call& c) {
  std::vector<std::string> on = accounts_.keys(c.account), offer;
  for (const std::string& k : c.offered_keys)
    if (std::find(on.begin(), on.end(), k) == on.end()) offer.push_back(k);
  c.offered_keys.clear();
  if (offer.empty()) return false;
  c.key_menu = std::make_unique<KeyMenu>(accounts_, c.account, offer);
  c.phase = Phase::login;
  std::string out;
  c.key_menu->start(platform::now_ms(), out);
  send_text(c, out);
  flush(c);
  return true;
}

void Server::key_menu_step(Call& c, std::string_view keys) {
  std::string out;
  if (!keys.empty())
    c.key_menu->feed(keys, platform::now_ms(), out);
  else
    c.key_menu->tick(platform::now_ms(), out);
  for (const std::string& line : c.key_menu->take_log()) log_line(0, line + " (" + c.what + ")");
  send_text(c, out);
  if (c.key_menu->done()) {
    c.key_menu.reset();
    logged_in(c);
  } else if (c.key_menu->closed()) {
    std::string reason = c.key_menu->close_reason();
    c.key_menu.reset();
    close_line(c, "", reason);
  }
  flush(c);
}

}  // namespace serve
