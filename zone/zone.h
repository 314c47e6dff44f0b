// The zone module's entry point and everything of the zone map.
#pragma once

#include "zone/grid.h"
#include "zone/level.h"
#include "zone/step.h"

// 1 zonediff, 2 redrawzone, 3 zonestruct, 4 zonesetup, 5 printzone,
// 6 reward scatter after a won battle, 7 one step of the roaming stranger.
// Any other type does nothing.
void zonecall(int type);
