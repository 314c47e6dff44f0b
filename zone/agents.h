// The other agents on the zone map: the figures of every agent that stands
// in the caller's zone, read from the shared `players` table and moved as
// their nodes walk, and the meeting of two agents on one square (the
// challenge, the bioscan, the greeting; what they run in the areas above
// the zone is in zone/meeting.h).
//
// The walk reads, in record order, the records the zone tag (p_zone) puts
// in the caller's zone and those of agents seen here before, and leaves
// the table on the caller's own record; an index without that tag has
// every record walked. Records are read whole (see d4go_whole: without a
// lock on a local disk, under the record's lock on a file system other
// hosts share): one that another node is writing at that moment is seen
// before or after the write, or on the next walk. An agent counts as on
// line while its record names a node (p_node)
// whose node lock is held (local play, node 99, holds none: its mark
// counts); an agent whose node process died without saving keeps its
// p_node but is shown and counted as off line.
#pragma once

#include <cstdint>
#include <vector>

// printothers' modes.
enum { OTHERS_REDRAW = 1, OTHERS_STEP = 2 };

// Where each other agent was last seen in this zone, by its record number
// in `players` (entry recno - 1): its cell index; 0 not seen here (or not
// drawn yet); -1 in this zone but off the map (the center, a battle, a
// mission), its figure wiped. It grows with the table.
extern std::vector<std::int32_t> where;
// 1 after a challenge was started from a meeting: the next step's refresh
// shows no meeting and sets it back to 0.
extern int dontrepeat;

// Every entry of `where` to 0.
void fillwhere();
// Draws the other agents of the caller's zone: mode 1 after a full redraw of
// the zone (every figure afresh), mode 2 after a step (what moved, and the
// meeting when the caller stands on another agent's square). 1 when an
// agent it looked at (one of this zone) is on line, else 0.
int printothers(int mode);
// The zone map's end of an allowed step: sets the position, shows the
// other agents, and stores the agent record once the step's screen has gone
// out and before the next key is taken (a meeting's prompt stores it before
// it waits), so that the other nodes see the move.
void zone_stepped();
