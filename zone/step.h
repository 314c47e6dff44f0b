// What a step onto a zone cell does: free cells, diamonds, doors to the
// neighbouring zones and into the center, droid doors and Dr. Xybor's door.
#pragma once

// Door directions in the order the door test tries them.
enum { DOOR_NONE = 0, DOOR_RIGHT = 1, DOOR_BOTTOM = 2, DOOR_TOP = 3, DOOR_LEFT = 4 };

// The rim door a position (screen row and column) of the interior stands
// on: right (column 53), bottom (row 15), top (row 2), left (column 2),
// tested in that order; DOOR_NONE for a position inside the rim.
int door_direction(int row, int col);
// The zone a door of `direction` leads to from zone_number, or 0 when it
// would leave the world (below 1 or past maxzones).
int door_zone(int zone_number, int direction);
// The arrival cell of a door of `direction` in the new zone.
int door_arrival(int direction);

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
