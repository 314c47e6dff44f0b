// Building a game directory safely. The build goes into a new folder beside
// the game directory and is swapped in whole once it is complete, so a
// killed build leaves the old directory as it was. A directory that holds
// agents is not replaced unless the sysop says so (--replace), nor is a
// folder that is not a game directory at all. Files the build does not make
// (XYBOR.CFG, DOOR.LOG, drop directories...) come along into the new one,
// which keeps the old one's mode and owner; a directory without a XYBOR.CFG
// gets the commented one (config_file.h).
#pragma once

#include <string>

#include "tools/xybor_data/content.h"

namespace xybor::content {

// Live (not deleted) agents in dir's PLAYERS.DBF: 0 when there is no such
// table; -1 with error when it cannot be read.
long count_agents(const std::string& dir, std::string& error);

bool build_game_directory(const Content& content, const std::string& dir, bool replace, Diags& diags);

}  // namespace xybor::content
