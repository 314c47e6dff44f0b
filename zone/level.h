// Zone numbers, the world's shape and the droid level of each zone.
// The 100 zones form ten columns of ten: the zone below z is z + 1, the zone
// to its right z + 10.
#pragma once

#include "core/code.h"    // difficulty, which zonediff() sets
#include "share/world.h"  // MAXZONES, XYBOR_ZONE

// The highest zone number a door may lead to.
extern int maxzones;

// The droid level zone z has of its own, or 0 when it has none (zones 62,
// 63, 64 and 95 and numbers outside 1..100 keep the level in force).
int zone_level(int zone_number);
// difficulty = the level of p_zone, when that zone has one.
void zonediff();
