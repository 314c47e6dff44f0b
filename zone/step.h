// What a step onto a zone cell does: free cells, diamonds, doors to the
// neighbouring zones and into the center, droid doors and Dr. Xybor's door.
#pragma once

#include "share/world.h"  // the rim doors: door_direction, door_zone, door_arrival

// The step check of module 2: m_num is the target cell and (crow, ccol) is
// already the target. 1: the agent may stand there; 0: refused or handled
// by a change of area.
int do_zone();
// Through a door "/" at the agent's position (crow, ccol).
void do_door();
// Into the center.
void do_centerdoor();
// Pays a diamond picked up: difficulty + 24 on the zone map (25 with no
// battles left), 75 elsewhere; redraws the gleckles.
void diamond_f();
// The payout of diamond_f for a module, droid level and battles left.
long diamond_value(int module, int level, long battles_left);
