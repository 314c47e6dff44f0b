// The commented XYBOR.CFG a build puts into a new game directory: every
// setting the game, its door kit and `xybor serve` read, each with its
// default. It is the sysop's file from then on: a build that finds one keeps
// it, and it is not on the directory's list (XYBOR.LST), so the game plays
// without it too.
#pragma once

#include <string>

namespace xybor::content {

inline constexpr const char* kConfigFileName = "XYBOR.CFG";

// The file's text.
const std::string& config_file_text();
// Writes it as dir/XYBOR.CFG; false with error when it cannot be written.
bool write_config_file(const std::string& dir, std::string& error);

}  // namespace xybor::content
