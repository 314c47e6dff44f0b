// The zone's entry point and its row of the module table.
#include "core/events.h"
#include "core/loop.h"
#include "core/modules.h"
#include "core/player.h"
#include "core/startup.h"
#include "share/fault.h"
#include "zone/agents.h"
#include "zone/zone.h"

void zonecall(int type) {
  switch (type) {
    case ZONE_DIFFICULTY: zonediff(); break;
    case ZONE_REDRAW: redrawzone(); break;
    case ZONE_LOAD: zonestruct(); break;
    case ZONE_SETUP: zonesetup(); break;
    case ZONE_DRAW_CELL: printzone(); break;
    case ZONE_SCATTER: scatter_gleckles(SCATTER_REWARD); break;
    case ZONE_ROAMER: roamer(); break;
    default: unknown_operation("zonecall", type); break;
  }
}

namespace {

// A zone other than the one in memory is loaded first (and its droid
// level set); then the agent is placed and the map drawn.
void enter() {
  if (f4int(p_zone) != previouszone) {
    if (previouszone != 0) zonediff();
    previouszone = f4int(p_zone);
    zonestruct();
  }
  zonesetup();
}

}  // namespace

void zone_register() {
  module_row row = module_row_for(MODULE_ZONE);
  row.enter = enter;
  row.redraw = redrawzone;
  row.step_check = do_zone;
  row.cell_redraw = printzone;
  row.after_step = zone_stepped;
  register_module(row);
  register_start_step(START_ZONE, zonediff);
  register_event(EVENT_ROAMING, roaming_event);
}
