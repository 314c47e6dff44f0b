// The game's agents as the server needs to see them: which agent, if any,
// the game would enter for a caller's name. A read of PLAYERS.DBF in the
// game directory through the table store, without locks and without
// writing; the game's own rules stay with the game. Called on the server's
// loop thread only (the table store's handles are not shared with others).
#pragma once

#include <sys/types.h>

#include <ctime>
#include <set>
#include <string>

namespace serve {

enum class AgentFound { none, found, unreadable };

// The agent whose p_name is exactly name (as the game seeks it) and that is
// not deleted; alias is its p_alias without trailing blanks. unreadable with
// error naming the file when the table cannot be read.
AgentFound find_agent(const std::string& name, std::string& alias, std::string& error);

// The agents' names without regard to case, for the question whether a new
// account's name is free: read whole when PLAYERS.DBF changed on disk, so
// that a caller who tries name after name costs one read of the table, not
// one a name. The login's own check (find_agent) reads the table each time.
class AgentNames {
 public:
  // True as well when the table cannot be read: no name is free then.
  bool taken(const std::string& name);

 private:
  off_t size_ = -1;
  timespec mtime_{};
  bool readable_ = false;
  std::set<std::string> lower_;
};

}  // namespace serve
