// The zone's entry point and its row of the module table.
#include "core/events.h"
#include "core/loop.h"
#include "core/modules.h"
#include "core/player.h"
#include "core/startup.h"
#include "share/fault.h"
#include "share/world.h"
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

constexpr module_row kZone = {
    .number = MODULE_ZONE,
    .radar = "Zone",
    .keys = ALLOW_WALKING | ALLOW_ZONEPACK,
    .menu_text = 195,
    .hints = HINTS_ZONE,
    .resume = RESUME_ZONE_CELL,
    .map_length = ZONE_LENGTH,
    .battle_steps = true,
    .zone_events = true,
    .enter = enter,
    .redraw = redrawzone,
    .step_check = do_zone,
    .cell_redraw = printzone,
    .after_step = zone_stepped,
};

}  // namespace

void zone_register() {
  register_module(kZone);
  register_start_step(START_ZONE, zonediff);
  register_event(EVENT_ROAMING, roaming_event);
}
