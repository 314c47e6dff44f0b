/*
 * Loads the hundred zone maps and checks each against the game's rules of movement. load_world has
 * to run before check_zones and cover all zones, since a door is judged by a cell in the
 * neighbouring zone. The loaded flag links the two: it is set only for a map of full size, so the
 * checks can address any cell, and a zone without it is passed over both as subject and as
 * neighbour.
 */
#include "tools/xybor_data/zones.h"

#include <cstdio>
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
    // Starts from an empty zone, so that a reload which fails leaves no cells of the earlier map
    // behind.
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
      // Lines past the sixteenth are covered by the finding on the line count and are not checked
      // one by one.
      if (line.number > kZoneRows) break;
      std::string bytes;
      if (!line_to_cp437(zone.file, line, bytes, diags)) { ok = false; continue; }
      // The width is measured after conversion, where one character is one byte; in UTF-8 a
      // correct line may well be longer than 54 bytes.
      if (bytes.size() != kZoneCols) {
        diags.add(zone.file, line.number, 0,
                  "a zone map line must have 54 characters, this one has " + std::to_string(bytes.size()));
        ok = false;
        continue;
      }
      cells += bytes;
    }
    // Sixteen lines of 54 bytes give exactly 864 cells, the length that addressing by row and
    // column relies on.
    if (ok) {
      zone.cells = cells;
      zone.loaded = true;
    }
  }
}

namespace {

// A step onto the glyph leaves the agent's cell: it stands there or goes
// through.
bool enterable(unsigned char g) { return zone_glyph_of(g).step != ZONE_STEP_WALL; }

// A door: through it to a neighbour or into the center.
bool door_glyph(unsigned char g, int zone) {
  // In kXyborZone the droid-door glyph is Dr. Xybor's door, not a way to a neighbour. passage() in
  // screens.cpp makes the same exception, and the two must agree.
  const zone_step step = zone_glyph_of(g).step;
  return step == ZONE_STEP_DOOR || (step == ZONE_STEP_DROID_DOOR && zone != kXyborZone);
}

// Returns null for a glyph that may stand on a map, otherwise the text of the finding.
const char* glyph_refusal(unsigned char g) {
  if (cp437_is_terminal_control(g)) return "a character that terminals take as a control code, not a picture";
  if (g == '%') return "\"%\" cannot be a map glyph: the game prints glyphs as format text";
  if (g == '`' || g == '@') return "\"`\" and \"@\" cannot be map glyphs: the game reads them as colour codes";
  if (g == GLYPH_QUEST_ITEM) return "\"¶\" is the hidden key-quest item; the game places those itself";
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
        // Whatever is not wall counts as an opening, so a door on the frame itself is refused as
        // well.
        if (enterable(g))
          diags.add(zone.file, row, col,
                    "the frame (rows 1 and 16, columns 1 and 54) must be wall: an agent stepping "
                    "diagonally could walk off the map here");
        continue;
      }
      if (!door_glyph(g, z)) continue;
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
      // load_world has already reported this neighbour, and it has no cells to look at.
      if (!next.loaded) continue;
      const unsigned char a = next.at(rule.arrival_row, rule.arrival_col);
      // The glyph is judged with the neighbour's number n, so Dr. Xybor's door does not pass as a
      // door back. The finding names the neighbour's file, because the blocked cell is on that
      // map.
      const bool free = a == GLYPH_FREE || door_glyph(a, n);
      if (!free)
        diags.add(next.file, rule.arrival_row, rule.arrival_col,
                  "the arrival cell of the door from zone " + std::to_string(z) +
                      " is not free (it must be blank or the door back)");
    }
  }
  // An agent that leaves the game standing on one of the rim's exit cells
  // is put one cell inward when it is saved, and resumes there next call.
  struct Exit { int row, col, in_row, in_col; };
  // Each entry holds an exit cell and then the cell one step inward: from row 2, column 35 the
  // agent resumes at row 3, column 35. An exit cell that is wall needs no check, since nobody can
  // stand there.
  constexpr Exit exits[] = {{2, 35, 3, 35}, {15, 35, 14, 35}, {9, 2, 9, 3}, {9, 53, 9, 52}};
  for (const Exit& e : exits) {
    const zone_glyph here = zone_glyph_of(zone.at(e.row, e.col));
    const bool stand = here.walkable || here.step == ZONE_STEP_DOOR || here.step == ZONE_STEP_DROID_DOOR;
    if (stand && !zone_glyph_of(zone.at(e.in_row, e.in_col)).walkable)
      diags.add(zone.file, e.in_row, e.in_col,
                "an agent that quits standing on row " + std::to_string(e.row) + ", column " +
                    std::to_string(e.col) + " resumes here, one cell inward, which must be free");
  }
  if (z == 1 && zone.cells[kStartCell] != static_cast<char>(GLYPH_FREE))
    diags.add(zone.file, cell_row(kStartCell), cell_col(kStartCell),
              "cell 211 of zone 1, where new agents start and agents leaving the center stand, must be free");
  if (z == 1 && zone.cells.find(static_cast<char>(GLYPH_CENTER_DOOR)) == std::string::npos)
    diags.add(zone.file, 0, 0, "zone 1 must hold the center door \">\"");
  if (z == kXyborZone && zone.cells.find(static_cast<char>(GLYPH_DROID_DOOR)) == std::string::npos)
    diags.add(zone.file, 0, 0, "zone 42 must hold Dr. Xybor's door \"\\\"");
  for (int k = 1; k <= 19; k += 2) {
    if (quest_zone(k) != z) continue;
    // Each of the eleven items needs a cell of its own, so 10 free cells are refused and 11 pass.
    // check_reachability picks its cells by the same test, and a change to one belongs in the
    // other too.
    int room = 0;
    for (int i = 1; i < kZoneCells; ++i)
      if (zone.cells[i] == static_cast<char>(GLYPH_FREE) && cell_col(i) < 53) ++room;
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

}  // namespace xybor::content
