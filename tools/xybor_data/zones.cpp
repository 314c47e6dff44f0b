#include "tools/xybor_data/zones.h"

#include <cstdio>
#include <deque>
#include <filesystem>
#include <vector>

#include "tools/xybor_data/cp437.h"
#include "tools/xybor_data/textfile.h"

namespace xybor::content {

std::string zone_file_name(int zone) {
  char name[16];
  std::snprintf(name, sizeof name, "%03d.txt", zone);
  return name;
}

void load_world(const std::string& zones_dir, World& world, Diags& diags) {
  world.dir = zones_dir;
  for (int z = 1; z <= kZones; ++z) {
    Zone& zone = world.zones[z];
    zone = Zone{};
    zone.file = (std::filesystem::path(zones_dir) / zone_file_name(z)).string();
    std::vector<SourceLine> lines;
    if (!read_lines(zone.file, lines, diags)) continue;
    bool ok = true;
    if (lines.size() != kZoneRows) {
      diags.add(zone.file, 0, 0,
                "a zone map must have 16 lines, this one has " + std::to_string(lines.size()));
      ok = false;
    }
    std::string cells;
    for (const auto& line : lines) {
      if (line.number > kZoneRows) break;
      std::string bytes;
      if (!line_to_cp437(zone.file, line, bytes, diags)) { ok = false; continue; }
      if (bytes.size() != kZoneCols) {
        diags.add(zone.file, line.number, 0,
                  "a zone map line must have 54 characters, this one has " + std::to_string(bytes.size()));
        ok = false;
        continue;
      }
      cells += bytes;
    }
    if (ok) {
      zone.cells = cells;
      zone.loaded = true;
    }
  }
}

namespace {

bool enterable(unsigned char g) {
  return g == kFree || g == kDoor || g == kDroidDoor || g == kCenterDoor || g == kDiamond;
}

const char* glyph_refusal(unsigned char g) {
  if (cp437_is_terminal_control(g)) return "a character that terminals take as a control code, not a picture";
  if (g == '%') return "\"%\" cannot be a map glyph: the game prints glyphs as format text";
  if (g == '`' || g == '@') return "\"`\" and \"@\" cannot be map glyphs: the game reads them as colour codes";
  if (g == kQuestItem) return "\"¶\" is the hidden key-quest item; the game places those itself";
  if (g == 1 || g == 2) return "\"☺\" and \"☻\" are the figures of agents and the stranger, not map glyphs";
  return nullptr;
}

void check_one_zone(int z, const World& world, Diags& diags) {
  const Zone& zone = world.zones[z];
  for (int row = 1; row <= kZoneRows; ++row) {
    for (int col = 1; col <= kZoneCols; ++col) {
      const unsigned char g = zone.at(row, col);
      if (const char* why = glyph_refusal(g)) {
        diags.add(zone.file, row, col, why);
        continue;
      }
      const bool frame = row == 1 || row == kZoneRows || col == 1 || col == kZoneCols;
      if (frame) {
        if (enterable(g))
          diags.add(zone.file, row, col,
                    "the frame (rows 1 and 16, columns 1 and 54) must be wall: an agent stepping "
                    "diagonally could walk off the map here");
        continue;
      }
      const bool door = g == kDoor || (g == kDroidDoor && z != kXyborZone);
      if (!door) continue;
      const Side side = door_side(row, col);
      if (side == Side::none) continue;  // leads into the center
      const SideRule& rule = side_rule(side);
      if (row != rule.door_row || col != rule.door_col) {
        diags.add(zone.file, row, col,
                  "a door on the rim must stand at row " + std::to_string(rule.door_row) + ", column " +
                      std::to_string(rule.door_col) + ", the cell where the neighbour's arrival puts the agent");
        continue;
      }
      const int n = neighbour(z, side);
      if (n == 0) {
        diags.add(zone.file, row, col, "this door would lead out of the world");
        continue;
      }
      const Zone& next = world.zones[n];
      if (!next.loaded) continue;
      const unsigned char a = next.at(rule.arrival_row, rule.arrival_col);
      const bool free = a == kFree || a == kDoor || (a == kDroidDoor && n != kXyborZone);
      if (!free)
        diags.add(next.file, rule.arrival_row, rule.arrival_col,
                  "the arrival cell of the door from zone " + std::to_string(z) +
                      " is not free (it must be blank or the door back)");
    }
  }
  if (z == 1 && zone.cells[kStartCell] != static_cast<char>(kFree))
    diags.add(zone.file, cell_row(kStartCell), cell_col(kStartCell),
              "cell 211 of zone 1, where new agents start and agents leaving the center stand, must be free");
  if (z == 1 && zone.cells.find(static_cast<char>(kCenterDoor)) == std::string::npos)
    diags.add(zone.file, 0, 0, "zone 1 must hold the center door \">\"");
  if (z == kXyborZone && zone.cells.find(static_cast<char>(kDroidDoor)) == std::string::npos)
    diags.add(zone.file, 0, 0, "zone 42 must hold Dr. Xybor's door \"\\\"");
  for (int k = 1; k <= 19; k += 2) {
    if (quest_zone(k) != z) continue;
    int room = 0;
    for (int i = 1; i < kZoneCells; ++i)
      if (zone.cells[i] == static_cast<char>(kFree) && cell_col(i) < 53) ++room;
    if (room < 11)
      diags.add(zone.file, 0, 0,
                std::string("zone ") + std::to_string(z) + " hides the " + key_name(k) +
                    " key's eleven items but has only " + std::to_string(room) +
                    " free cells left of column 53");
  }
}

}  // namespace

void check_zones(const World& world, Diags& diags) {
  for (int z = 1; z <= kZones; ++z)
    if (world.zones[z].loaded) check_one_zone(z, world, diags);
}

Reach reach(const World& world, int keyquest) { return reach_with_edges(world, keyquest, nullptr); }

Reach reach_with_edges(const World& world, int keyquest, std::vector<std::pair<int, int>>* edges) {
  Reach r;
  r.cells.assign(static_cast<size_t>(kZones) * kZoneCells, 0);
  std::deque<std::pair<int, int>> queue;
  int from = -1;  // the node whose moves are being followed
  auto visit = [&](int z, int cell) {
    if (z < 1 || z > kZones || !world.zones[z].loaded) return;
    const int node = (z - 1) * kZoneCells + cell;
    if (edges && from >= 0 && from != node) edges->emplace_back(from, node);
    char& seen = r.cells[node];
    if (seen) return;
    seen = 1;
    r.zone[z] = true;
    queue.emplace_back(z, cell);
  };
  auto through_door = [&](int z, int row, int col) {
    const Side side = door_side(row, col);
    if (side == Side::none) return;  // into the center and back out to the same cell
    const int n = neighbour(z, side);
    if (n == 0) return;
    const SideRule& rule = side_rule(side);
    visit(n, zone_cell(rule.arrival_row, rule.arrival_col));
  };
  visit(1, kStartCell);
  // The direction routines' bounds: north stops at row 2, south at row 15,
  // west at column 2, east at column 53; the diagonal steps southward have
  // no column bound. A refused step checks the agent's own cell instead,
  // which is how an agent standing on a door goes through it.
  struct Step { int dr, dc; bool n, s, w, e; };
  constexpr Step steps[] = {
      {-1, 0, true, false, false, false}, {1, 0, false, true, false, false},
      {0, -1, false, false, true, false}, {0, 1, false, false, false, true},
      {-1, -1, true, false, true, false}, {-1, 1, true, false, false, true},
      {1, -1, false, true, false, false}, {1, 1, false, true, false, false},
      {0, 0, false, false, false, false},
  };
  while (!queue.empty()) {
    const auto [z, cell] = queue.front();
    queue.pop_front();
    from = (z - 1) * kZoneCells + cell;
    const Zone& zone = world.zones[z];
    const int row = cell_row(cell), col = cell_col(cell);
    for (const Step& s : steps) {
      int tr = row + s.dr, tc = col + s.dc;
      if ((s.n && row == 2) || (s.s && row == 15) || (s.w && col == 2) || (s.e && col == 53)) {
        tr = row;
        tc = col;
      }
      if (tr < 1 || tr > kZoneRows || tc < 1 || tc > kZoneCols) continue;
      const unsigned char g = zone.at(tr, tc);
      if (g == kFree || g == kDiamond) {
        visit(z, zone_cell(tr, tc));
      } else if (g == kDoor) {
        through_door(z, tr, tc);
      } else if (g == kCenterDoor) {
        if (z == 1) r.center_door = true;
      } else if (g == kDroidDoor) {
        if (z == kXyborZone) {
          r.xybor_door = true;
        } else {
          const int k = key_colour(z);
          if (keyquest > k) through_door(z, tr, tc);
          else r.door_touched[k] = true;
        }
      }
    }
  }
  return r;
}

std::vector<int> dead_ends(const World& world, int keyquest) {
  std::vector<std::pair<int, int>> edges;
  const Reach r = reach_with_edges(world, keyquest, &edges);
  const int nodes = kZones * kZoneCells;
  std::vector<std::vector<int>> back(nodes);
  for (const auto& [a, b] : edges) back[b].push_back(a);
  std::vector<char> home(nodes, 0);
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
      if (zone.cells[i] == static_cast<char>(kFree) && cell_col(i) < 53 && !r.cell(q, i)) {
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
  if (all.zone[kXyborZone] && !all.xybor_door)
    diags.add(world.zones[kXyborZone].file, 0, 0, "with all ten keys, Dr. Xybor's door cannot be reached");
}

}  // namespace xybor::content
