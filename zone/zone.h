// The zone module's entry point and everything of the zone map.
#pragma once

#include "zone/grid.h"
#include "zone/level.h"
#include "zone/scatter.h"
#include "zone/step.h"
#include "zone/stranger.h"

// The operations of zonecall. A number it does not know is a program fault
// (share/fault.h).
enum zone_operation {
  ZONE_DIFFICULTY = 1,  // zonediff
  ZONE_REDRAW = 2,      // redrawzone
  ZONE_LOAD = 3,        // zonestruct
  ZONE_SETUP = 4,       // zonesetup
  ZONE_DRAW_CELL = 5,   // printzone
  ZONE_SCATTER = 6,     // ten diamonds more after a won battle (scatter_gleckles(2))
  ZONE_ROAMER = 7,      // one step of the roaming stranger (roamer)
};
void zonecall(int type);
// Registers the zone map as module 2 and the zone's step of start-up.
void zone_register();
