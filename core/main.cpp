/*
 * Chooses by the first argument between the server and the game; a seamed build installs its
 * scripted seams before that choice, so both run on them.
 */
#include <strings.h>

#include "core/areas.h"
#include "core/startup.h"
#include "serve/server.h"
#include "share/seams.h"

#ifdef XYBOR_SEAMED
#include "core/scripted_seams.h"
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
#ifdef XYBOR_SEAMED
  install_scripted_seams();
#endif
  // The word serve stays in the passed arguments as the server's argv[0].
  if (argc >= 2 && strcasecmp(argv[1], "serve") == 0) return serve::serve_main(argc - 1, argv + 1, game_today);
#ifdef XYBOR_SEAMED
  set_faults_abort(true);
#endif
  register_areas();
  return xybor_main(argc, argv);
}
