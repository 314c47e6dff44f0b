// Whether the editor may change the current agent: the record read afresh,
// live (not marked deleted, not past the end), and not in play on a node.
#pragma once

// The node a live call runs on for the current agent, 0 when none. p_node
// is set at login and cleared at exit; a call that crashed leaves it set,
// so a door's node counts only while a process holds its lock in
// NODES.LCK. Local play (node 99) takes no node lock and counts while
// p_node names it; the maintenance run clears it.
int node_in_play();

// Reads the current record again (another node may have written it since
// it was chosen) and says whether it may be changed now; when not, the
// reason is shown at row 19 and "Any Key..." waits. Every change of the
// editor starts with it and is flushed at once.
bool agent_changeable();
