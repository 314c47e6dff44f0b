// The hundred zone layouts (content/zones/001.txt to 100.txt, 16 lines of
// 54 characters each) and the rules the game relies on: a solid frame,
// doors only where they lead somewhere and where the neighbour's arrival
// puts the agent, free arrival cells, the center door of zone 1, Dr.
// Xybor's door in zone 42 and room for the key quests' hidden items. What
// an agent can walk to is walk.h.
#pragma once

#include <array>
#include <string>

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

}  // namespace xybor::content
