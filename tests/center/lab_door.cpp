// The game as the tests of the roaming lab play it: the test build of the
// program (scripted clock and dice), in which the agent's first step in the
// center is caught by the lab's offer the way the roaming stranger catches
// it on the zone map, between the steps: row 17 cleared, the offer (center
// operation 13), then rows 17 to 24 cleared and the bottom menu.
#include "app/areas.h"
#include "app/scripted_seams.h"
#include "center/center.h"
#include "core/loop.h"
#include "core/modules.h"
#include "core/startup.h"
#include "share/fault.h"
#include "share/screen.h"

namespace {

bool caught = false;

void catch_agent() {
  if (caught) return;
  caught = true;
  clearset(17, 1);
  centercall(CENTER_LAB, 0);
  clearscreen(17);
  bottommenu();
}

}  // namespace

int main(int argc, char** argv) {
  install_scripted_seams();
  set_faults_abort(true);
  register_areas();
  module_row center = module_row_for(MODULE_CENTER);
  center.tick = catch_agent;
  register_module(center);
  return xybor_main(argc, argv);
}
