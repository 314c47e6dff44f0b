// The list of a complete game directory: XYBOR.LST names every file that
// xybor-data built there, one a line ("#" lines are comments). The builder
// writes it last, so a directory without it, or without a file it names,
// was never finished (a killed build, files lost or copied in part); the
// game refuses to play in such a directory. Header-only: the builder links
// nothing of the game.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace manifest {

inline constexpr const char* kName = "XYBOR.LST";

inline std::vector<std::string> read_names(std::istream& in) {
  std::vector<std::string> names;
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty() && line[0] != '#') names.push_back(line);
  }
  return names;
}

}  // namespace manifest
