// The game's agents as the server needs to see them: which agent, if any,
// the game would enter for a caller's name. A read of PLAYERS.DBF in the
// game directory through the table store, without locks and without
// writing; the game's own rules stay with the game. Called on the server's
// loop thread only (the table store's handles are not shared with others).
#pragma once

#include <string>

namespace serve {

enum class AgentFound { none, found, unreadable };

// The agent whose p_name is exactly name (as the game seeks it; any_case:
// without regard to case) and that is not deleted; alias is its p_alias
// without trailing blanks. unreadable with error naming the file when the
// table cannot be read.
AgentFound find_agent(const std::string& name, std::string& alias, std::string& error, bool any_case = false);

}  // namespace serve
