#include <strings.h>

#include "app/about.h"
#include "app/areas.h"
#include "core/startup.h"
#include "serve/control.h"
#include "serve/server.h"
#include "serve/settings.h"
#include "share/seams.h"
#include "share/tester.h"

#ifdef XYBOR_SEAMED
#include "app/scripted_seams.h"
#include "share/fault.h"
#endif

namespace {

// The server's front page dates the news as the game does.
serve::PageDate game_today() {
  game_date d = clock_today();
  return {d.year, d.month, d.day};
}

}  // namespace

int main(int argc, char** argv) {
  if (int status; about_request(argc, argv, status)) return status;
#ifdef XYBOR_SEAMED
  install_scripted_seams();
#endif
  if (argc >= 2 && strcasecmp(argv[1], "serve") == 0) return serve::serve_main(argc - 1, argv + 1, game_today);
  if (argc >= 2 && serve::is_control_command(argv[1])) return serve::control_main(argc - 1, argv + 1);
#ifdef XYBOR_SEAMED
  set_faults_abort(true);
#endif
  register_areas();
  // The game directory's XYBOR.CFG holds the server's settings beside the
  // game's; a door leaves them to the server.
  tester_config_others([](const char* keyword) { return serve::is_server_keyword(keyword); });
  return xybor_main(argc, argv);
}
