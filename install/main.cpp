// xybor-install: puts a new release of the game in place in the current
// directory, keeping the agents, messages and destroyers roll.
//
//   xybor-install upgrade     (or `xybor-install new`; the keyword in any letter case)
//
// Any other argument, or none, does nothing. Exit status: 0 done or nothing
// to do; 1 the upgrade failed (told on standard error, the game directory
// left as it was).
#include <strings.h>

#include <cstdio>
#include <filesystem>

#include "install/upgrade.h"

int main(int argc, char** argv) {
  if (argc < 2) return 0;
  if (strcasecmp(argv[1], "new") != 0 && strcasecmp(argv[1], "upgrade") != 0) return 0;
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::current_path(ec);
  if (ec) {
    std::fprintf(stderr, "xybor-install: cannot find the current directory: %s\n", ec.message().c_str());
    return 1;
  }
  return installer::upgrade(dir) ? 0 : 1;
}
