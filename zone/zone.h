// The zone module's entry point and everything of the zone map.
#pragma once

#include "zone/grid.h"
#include "zone/level.h"
#include "zone/step.h"

// 1 zonediff, 2 redrawzone, 3 zonestruct, 4 zonesetup, 5 printzone. Types
// 6 (the reward scatter after a won battle) and 7 (a step of the roaming
// stranger) belong to the other agents and scattered diamonds, and act once
// that part of the zone is in the game. Any other type does nothing.
void zonecall(int type);
