// Walking the center a game directory holds: the keys that take an agent
// from the entrance above the exit (row 15, column 13) onto the first floor
// cell of a room, found on layout 0 of the directory's `mission` table, so a
// test follows whatever center the directory was built with.
#pragma once

#include <string>

#include "tests/fixture/game_dir.h"

namespace comm_nodes {

// The shortest walk in straight steps (8, 2, 4, 6) over floor and doors that
// never touches the bottom wall, whose door is the way out; it ends on a
// floor cell of `room`, where the room's menu shows. "" when there is none.
std::string walk_to_room(const game_fixture::GameDir& dir, char room);

}  // namespace comm_nodes
