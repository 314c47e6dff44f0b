/*
 * Runs the walk of share/reach.h over the loaded zones and turns the result into findings about
 * the maps. reach_with_edges is the one place here that calls walk_world; reach is the same
 * without the list of moves, and dead_ends uses that list to search backwards from the start.
 * check_reachability repeats both for rising key progress, from 0 to 20, and gives up at once if a
 * zone is not loaded.
 */
#include "tools/xybor_data/walk.h"

#include <deque>

#include "share/reach.h"

namespace xybor::content {

Reach reach(const World& world, int keyquest) { return reach_with_edges(world, keyquest, nullptr); }

Reach reach_with_edges(const World& world, int keyquest, std::vector<std::pair<int, int>>* edges) {
  auto layout = [&](int z) -> const unsigned char* {
    const Zone& zone = world.zones[z];
    return zone.loaded ? reinterpret_cast<const unsigned char*>(zone.cells.data()) : nullptr;
  };
  const world_reach w = walk_world(layout, keyquest, [&](int from, int to) {
    if (edges) edges->emplace_back(from, to);
  });
  Reach r;
  r.cells.assign(w.cells.begin(), w.cells.end());
  for (int z = 0; z <= kZones; ++z) r.zone[z] = w.zone[z];
  for (int k = 0; k < 20; ++k) r.door_touched[k] = w.door_touched[k];
  r.xybor_door = w.xybor_door;
  r.center_door = w.center_door;
  return r;
}

// A cell is a dead end when the forward walk reached it but a search from the start over the
// reversed moves does not. back[n] lists the nodes from which one move leads to n, so the queue
// spreads to everything that can get home.
std::vector<int> dead_ends(const World& world, int keyquest) {
  std::vector<std::pair<int, int>> edges;
  const Reach r = reach_with_edges(world, keyquest, &edges);
  const int nodes = kZones * kZoneCells;
  std::vector<std::vector<int>> back(nodes);
  for (const auto& [a, b] : edges) back[b].push_back(a);
  std::vector<char> home(nodes, 0);
  // kStartCell is a cell of zone 1, whose nodes begin at 0, so it serves as a node number
  // unchanged.
  std::deque<int> queue{kStartCell};
  home[kStartCell] = 1;
  while (!queue.empty()) {
    const int n = queue.front();
    queue.pop_front();
    for (int p : back[n])
      if (!home[p]) { home[p] = 1; queue.push_back(p); }
  }
  std::vector<int> out;
  int last_zone = 0;
  // Nodes are visited in ascending order, so comparing with last_zone keeps just the first dead
  // end of each zone. Node 36000, for example, is zone 36000 / 864 + 1 = 42, cell 576.
  for (int n = 0; n < nodes; ++n)
    if (r.cells[n] && !home[n] && n / kZoneCells + 1 != last_zone) {
      last_zone = n / kZoneCells + 1;
      out.push_back(n);
    }
  return out;
}

void check_reachability(const World& world, Diags& diags) {
  for (int z = 1; z <= kZones; ++z)
    if (!world.zones[z].loaded) return;  // already reported; the walk would mislead
  const std::string where = world.dir;
  // Each key K is won with the keys below it: a door of colour K must be
  // reachable (touching it starts the quest) and the zone hiding K's items
  // too, with every free cell where an item may lie.
  for (int k = 1; k <= 19; k += 2) {
    // k is odd, and k - 1 is the progress with the keys below it: 0 for the first key, 4 for key
    // 5.
    const Reach r = reach(world, k - 1);
    const std::string name = key_name(k);
    if (k == 1 && !r.center_door)
      diags.add(world.zones[1].file, cell_row(kStartCell), cell_col(kStartCell),
                "the center door of zone 1 cannot be reached from cell 211");
    if (!r.door_touched[k])
      diags.add(where, 0, 0,
                "keys cannot be won in their order: with the keys below " + name + ", no " + name +
                    " droid door can be reached to start its quest");
    const int q = quest_zone(k);
    const Zone& zone = world.zones[q];
    if (!r.zone[q]) {
      diags.add(zone.file, 0, 0,
                "keys cannot be won in their order: with the keys below " + name + ", zone " +
                    std::to_string(q) + ", which hides the " + name + " key's items, cannot be reached");
      continue;
    }
    int unreachable = 0, first = -1;
    for (int i = 1; i < kZoneCells; ++i)
      if (zone.cells[i] == static_cast<char>(GLYPH_FREE) && cell_col(i) < 53 && !r.cell(q, i)) {
        if (first < 0) first = i;
        ++unreachable;
      }
    if (unreachable)
      diags.add(zone.file, cell_row(first), cell_col(first),
                std::to_string(unreachable) + " free cell(s) of this quest zone cannot be reached with the keys below " +
                    name + "; the " + name + " key's items may be hidden there");
  }
  // No place the agent can walk into may keep it from walking back: the way
  // out would be a teleport it may not have or a lost battle.
  std::array<bool, kZones + 1> reported{};
  for (int q = 0; q <= 20; q += 2)
    for (int n : dead_ends(world, q)) {
      const int z = n / kZoneCells + 1, cell = n % kZoneCells;
      // A zone is reported at the lowest progress that shows the fault, so later rounds do not
      // repeat it.
      if (reported[z]) continue;
      reported[z] = true;
      diags.add(world.zones[z].file, cell_row(cell), cell_col(cell),
                std::string("an agent can walk here ") +
                    (q == 0 ? "without keys" : q == 20 ? "with all ten keys" : "with the keys below " + std::string(key_name(q + 1))) +
                    " but cannot walk back to zone 1");
    }
  const Reach all = reach(world, 20);
  for (int z = 1; z <= kZones; ++z)
    if (!all.zone[z])
      diags.add(world.zones[z].file, 0, 0, "zone " + std::to_string(z) + " cannot be reached from zone 1");
  // An unreached zone was already reported by the loop above, so its door is not reported as well.
  if (all.zone[kXyborZone] && !all.xybor_door)
    diags.add(world.zones[kXyborZone].file, 0, 0, "with all ten keys, Dr. Xybor's door cannot be reached");
}

}  // namespace xybor::content
