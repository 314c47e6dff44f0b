#include <strings.h>

#include "core/about.h"
#include "core/areas.h"
#include "core/startup.h"
#include "serve/server.h"

#ifdef XYBOR_SEAMED
#include "core/scripted_seams.h"
#include "share/fault.h"
#endif

int main(int argc, char** argv) {
  if (int status; about_request(argc, argv, status)) return status;
  if (argc >= 2 && strcasecmp(argv[1], "serve") == 0) return serve::serve_main(argc - 1, argv + 1);
#ifdef XYBOR_SEAMED
  install_scripted_seams();
  set_faults_abort(true);
#endif
  register_areas();
  return xybor_main(argc, argv);
}
