// Walking the world by the game's step rules: which zones and cells an
// agent reaches from cell 211 of zone 1 with a given key progress, which
// droid doors it can touch, and whether it can always walk back. The
// checks built on it: every zone reachable, the keys winnable in their
// order, no dead ends.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "tools/xybor_data/diag.h"
#include "tools/xybor_data/zones.h"

namespace xybor::content {

// Reachability from zone 1 and the order of the keys.
void check_reachability(const World& world, Diags& diags);

// What an agent can reach with a given key progress (p_keyquest).
struct Reach {
  std::array<bool, kZones + 1> zone{};      // some cell of the zone reached
  std::array<bool, 20> door_touched{};       // droid door of colour K reachable
  bool xybor_door = false;                   // Dr. Xybor's door reachable
  bool center_door = false;                  // the center door of zone 1 reachable
  std::string cells;                         // kZones * kZoneCells flags, zone z at (z-1)*864
  bool cell(int zone, int index) const { return cells[(zone - 1) * kZoneCells + index] != 0; }
};
Reach reach(const World& world, int keyquest);
// The same, also listing every move found as (from, to) nodes, a node being
// (zone - 1) * 864 + cell.
Reach reach_with_edges(const World& world, int keyquest, std::vector<std::pair<int, int>>* edges);

// Places an agent can walk into with a given key progress but not walk back
// out of to zone 1: the first such cell of each zone, as nodes.
std::vector<int> dead_ends(const World& world, int keyquest);

}  // namespace xybor::content
