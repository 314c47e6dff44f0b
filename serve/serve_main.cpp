// `xybor serve` as a command: the game directory entered and checked, the
// settings read, the kit's log writer set up, and the server run.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/door/od.h"
#include "serve/log.h"
#include "serve/server.h"

namespace serve {

int serve_main(int argc, char** argv, TodayFn today) {
  // argv[0] is "serve"; a game directory may follow.
  if (argc == 2 && std::strcmp(argv[1], "--board-secret") == 0) return board_secret_main();
  if (argc > 2) {
    std::fprintf(stderr, "usage: xybor serve [GAMEDIR]\n       xybor serve --board-secret   (a board's secret's hash for BOARDS.TXT)\n");
    return 2;
  }
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    std::fprintf(stderr, "xybor serve: cannot find its own program file: %s\n", std::strerror(errno));
    return 1;
  }
  self[n] = '\0';
  if (argc == 2 && chdir(argv[1]) != 0) {
    std::fprintf(stderr, "xybor serve: cannot enter the game directory %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  struct stat st {};
  if (stat("PLAYERS.DBF", &st) != 0) {
    char here[4096];
    std::fprintf(stderr,
                 "xybor serve: %s is not a game directory (no PLAYERS.DBF); make one with `xybor-data build DIR`\n",
                 getcwd(here, sizeof here) ? here : ".");
    return 1;
  }
  Settings settings;
  std::vector<std::string> messages;
  read_settings("XYBOR.CFG", settings, messages);
  // The kit's log writer, with the game directory's configuration.
  od_control.config_reader = true;
  od_control.config_file = "XYBOR.CFG";
  od_control.config_custom = [](const char*, const char*) { return true; };
  std::snprintf(od_control.prog_name, sizeof od_control.prog_name, "Xybor serve");
  for (const std::string& m : messages) log_line(0, m);

  Server server(settings, self);
  server.set_today(today);
  std::string error;
  if (!server.open(error)) {
    log_line(0, "Serve: cannot start: " + error);
    std::fprintf(stderr, "xybor serve: %s\n", error.c_str());
    return 1;
  }
  return server.run();
}

}  // namespace serve
