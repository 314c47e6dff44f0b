#include "core/areas.h"
#include "core/startup.h"

#ifdef XYBOR_SEAMED
#include "core/scripted_seams.h"
#include "share/fault.h"
#endif

int main(int argc, char** argv) {
#ifdef XYBOR_SEAMED
  install_scripted_seams();
  set_faults_abort(true);
#endif
  register_areas();
  return xybor_main(argc, argv);
}
