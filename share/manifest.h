// The list of a complete game directory, XYBOR.LST, as xybor-data writes it
// and the game and the upgrader read it: every file the build made there,
// one name a line, "#" lines comments, blanks and a CR at a line's end not
// part of the name. The builder writes it last, so a directory without it,
// or without a file it names, was never finished (a killed build, files lost
// or copied in part); the game refuses to play in such a directory and the
// upgrader refuses a release that lacks one. Header-only: the builder and
// the upgrader link nothing of the game.
#pragma once

#include <istream>
#include <ostream>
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

// The list of `names` with the heading that says what it is; false when
// the stream failed.
inline bool write_names(std::ostream& out, const std::vector<std::string>& names) {
  out << "# The files of a complete game directory, written last by xybor-data build.\n"
         "# The game refuses to play in a directory that lacks one of them.\n";
  for (const std::string& n : names) out << n << "\n";
  return static_cast<bool>(out.flush());
}

}  // namespace manifest
