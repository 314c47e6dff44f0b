// The hundred zone layouts (content/zones/001.txt to 100.txt, 16 lines of
// 54 characters each) and the rules the game relies on: a solid frame,
// doors only where they lead somewhere and where the neighbour's arrival
// puts the agent, free arrival cells, the center door of zone 1, Dr.
// Xybor's door in zone 42, room for the key quests' hidden items, every
// zone reachable and the keys winnable in their order.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "tools/xybor_data/diag.h"
#include "tools/xybor_data/rules.h"

namespace xybor::content {

struct Zone {
  bool loaded = false;
  std::string file;
  std::string cells;  // kZoneCells CP437 bytes, row after row
  unsigned char at(int row, int col) const {
    return static_cast<unsigned char>(cells[zone_cell(row, col)]);
  }
};

struct World {
  std::string dir;
  std::array<Zone, kZones + 1> zones;  // index 1 to 100
};

std::string zone_file_name(int zone);  // "001.txt"

// Reads every zone file; a missing or misshapen file is a finding.
void load_world(const std::string& zones_dir, World& world, Diags& diags);

// The rules that look at one zone and its neighbours' doors.
void check_zones(const World& world, Diags& diags);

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
