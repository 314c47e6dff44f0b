// Drop files for the door kit's tests, written line by line.
#pragma once

#include <map>
#include <string>

namespace door_test {

// A drop file of `count` lines, the given ones filled, "0" elsewhere.
inline std::string lines(int count, const std::map<int, std::string>& set, const char* eol = "\r\n") {
  std::string out;
  for (int i = 1; i <= count; ++i) {
    auto it = set.find(i);
    out += (it == set.end() ? "0" : it->second) + eol;
  }
  return out;
}

// DOOR.SYS for an ANSI caller on node 3 with the given seconds left; its
// password must never reach the log.
inline std::string door_sys(int seconds = 3600) {
  return lines(52, {{1, "COM1:"}, {2, "38400"}, {4, "3"}, {10, "John Caller"}, {14, "SECRETPW"},
                    {18, std::to_string(seconds)}, {19, std::to_string(seconds / 60)}, {20, "GR"}, {36, "Johnny"}});
}

}  // namespace door_test
