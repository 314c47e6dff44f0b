// The text of a configuration or drop-file line without the blanks, tabs
// and line ends around it.
#pragma once

#include <string>

namespace od {

inline std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

}  // namespace od
