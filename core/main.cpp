#include "core/startup.h"

#ifdef XYBOR_SEAMED
#include "core/scripted_seams.h"
#endif

int main(int argc, char** argv) {
#ifdef XYBOR_SEAMED
  install_scripted_seams();
#endif
  return xybor_main(argc, argv);
}
