/*
 * Loads the map layouts from their text files and checks that they can be played. load_missions
 * works through a fixed list of files and sizes, and load_layout turns each file into flat strings
 * of rows*cols bytes. A layout with any finding on loading is left out of Missions, so find gives
 * null for it. check_center walks the center's map itself, while check_mission hands the other
 * layouts to check_route. check_center indexes the grids without testing their size, so it needs a
 * layout that load_layout accepted.
 */
#include "tools/xybor_data/missions.h"

#include <deque>
#include <filesystem>

#include "mission/route.h"
#include "tools/xybor_data/cp437.h"
#include "tools/xybor_data/textfile.h"

namespace xybor::content {

// The pointer goes into the layouts vector: adding to the vector or clearing it makes the pointer
// invalid.
const Layout* Missions::find(int number) const {
  for (const auto& l : layouts)
    if (l.number == number) return &l;
  return nullptr;
}

namespace {

// A bad line or grid does not stop the reading, so one run reports the later ones too. ok
// remembers them, and out gets its grids only when there were none.
bool load_layout(const std::string& path, int number, int rows, int cols, Layout& out, Diags& diags) {
  std::vector<SourceLine> lines;
  if (!read_lines(path, lines, diags)) return false;
  out = Layout{number, path, rows, cols, {}, {}, {}};
  std::vector<std::string>* grids[] = {nullptr, nullptr, nullptr};
  std::vector<std::string> g[3];
  for (int i = 0; i < 3; ++i) grids[i] = &g[i];
  int grid = 0;
  bool ok = true;
  size_t i = 0;
  while (i < lines.size()) {
    if (grid == 3) {
      if (!lines[i].text.empty()) {
        diags.add(path, lines[i].number, 1, "text after the third grid (glyphs, rooms, item ids)");
        ok = false;
      }
      ++i;
      continue;
    }
    const int first = lines[i].number;
    int count = 0;
    while (i < lines.size() && !lines[i].text.empty()) {
      std::string bytes;
      if (!line_to_cp437(path, lines[i], bytes, diags)) {
        ok = false;
      } else if (static_cast<int>(bytes.size()) != cols) {
        diags.add(path, lines[i].number, 0,
                  "a line of this layout must have " + std::to_string(cols) + " characters, this one has " +
                      std::to_string(bytes.size()));
        ok = false;
      } else {
        grids[grid]->push_back(bytes);
      }
      // Bad lines count as well, so a line of the wrong width does not also bring a finding about
      // the number of lines.
      ++count;
      ++i;
    }
    // A file that opens with an empty line has a first grid of 0 lines, which is reported here.
    if (count != rows) {
      diags.add(path, first, 0,
                "a grid of this layout must have " + std::to_string(rows) + " lines, this one has " +
                    std::to_string(count));
      ok = false;
    }
    ++grid;
    while (i < lines.size() && lines[i].text.empty()) ++i;
  }
  if (grid < 2) {
    diags.add(path, 0, 0, "a layout needs a glyph grid and a room grid");
    return false;
  }
  if (!ok) return false;
  for (const auto& s : g[0]) out.glyphs += s;
  for (const auto& s : g[1]) out.rooms += s;
  for (const auto& s : g[2]) out.items += s;
  // Blank ids of full size let mission_cell use one index for all three strings.
  if (out.items.empty()) out.items.assign(out.glyphs.size(), ' ');
  return true;
}

}  // namespace

void load_missions(const std::string& dir, Missions& missions, Diags& diags) {
  namespace fs = std::filesystem;
  missions.layouts.clear();
  struct Want { std::string name; int number, rows, cols; };
  std::vector<Want> wants{{"000.txt", 0, kCenterRows, kCenterCols}};
  for (int n = 1; n <= 15; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.txt", n);
    wants.push_back({name, n, 10, 48});
  }
  wants.push_back({"075.txt", 75, 10, 48});
  // The lair's 16 * 54 = 864 cells are more than the 480 records of one layout number;
  // mission_cell shares them out between 97 and 98.
  wants.push_back({"lair.txt", 97, 16, 54});
  for (const auto& w : wants) {
    const std::string path = (fs::path(dir) / w.name).string();
    if (!fs::exists(path)) {
      // The game plays every one of them: a missing map would end a mission
      // (or the program, for the center) as soon as an agent met it.
      diags.add(path, 0, 0, "this layout is missing; the game needs every one of them");
      continue;
    }
    Layout l;
    if (load_layout(path, w.number, w.rows, w.cols, l, diags)) missions.layouts.push_back(std::move(l));
  }
}

void check_center(const Layout& c, Diags& diags) {
  auto is_floor = [&](int r, int col) { return c.glyph(r, col) == ' '; };
  auto enterable = [&](int r, int col) { return c.glyph(r, col) == ' ' || c.glyph(r, col) == '/'; };
  for (int r = 1; r <= c.rows; ++r) {
    for (int col = 1; col <= c.cols; ++col) {
      const unsigned char g = c.glyph(r, col);
      const unsigned char room = c.room(r, col);
      // Each cell gets at most one finding about its glyph; the tests for walls and rooms are
      // skipped after it.
      if (cp437_is_terminal_control(g)) {
        diags.add(c.file, r, col, "a character that terminals take as a control code, not a picture");
        continue;
      }
      if (g == '%' || g == '`' || g == '@') {
        diags.add(c.file, r, col, "\"%\", \"`\" and \"@\" cannot be glyphs: the game prints glyphs as format text with colour codes");
        continue;
      }
      const bool exit = r == c.rows && col == kCenterExitCol;
      const bool frame = r == 1 || r == c.rows || col == 1 || col == c.cols;
      if (frame && !exit && enterable(r, col))
        diags.add(c.file, r, col, "the center's outer wall has a gap here; its only opening is the exit at row 16, column 13");
      if (enterable(r, col) && !(room == '0' || room == ' ' || (room >= 'A' && room <= 'J')))
        diags.add(c.file, c.rows + 1 + r, col,
                  "floor and doors belong to room 0 (the lobby), A to J, or blank (a corridor)");
    }
  }
  if (!enterable(c.rows, kCenterExitCol))
    diags.add(c.file, c.rows, kCenterExitCol, "the center's exit must be an opening (blank or \"/\") in the bottom wall at column 13");
  if (!is_floor(15, kCenterExitCol) || c.room(15, kCenterExitCol) != '0')
    diags.add(c.file, 15, kCenterExitCol, "the cell above the exit, where agents enter, must be lobby floor (blank, room 0)");
  if (!is_floor(8, 10)) diags.add(c.file, 8, 10, "defeated agents wake at row 8, column 10, which must be floor");

  // Walk from the entrance with the center's step bounds (north to row 2,
  // south to row 15, west to column 2; the east bound lies beyond the map,
  // so only the wall stops it).
  std::vector<char> seen(c.rows * c.cols, 0);
  std::deque<int> queue;
  // Cells are marked when they are queued, not when they are taken out, so each one enters the
  // queue at most once and the walk ends.
  auto visit = [&](int r, int col) {
    if (r < 1 || r > c.rows || col < 1 || col > c.cols || !enterable(r, col)) return;
    char& s = seen[(r - 1) * c.cols + (col - 1)];
    if (!s) { s = 1; queue.push_back((r - 1) * c.cols + (col - 1)); }
  };
  if (is_floor(15, kCenterExitCol)) visit(15, kCenterExitCol);
  while (!queue.empty()) {
    const int i = queue.front();
    queue.pop_front();
    const int r = i / c.cols + 1, col = i % c.cols + 1;
    for (int dr = -1; dr <= 1; ++dr)
      for (int dc = -1; dc <= 1; ++dc) {
        // The bounds hold for diagonal steps too: from row 2 nothing leads north, and from row 15
        // nothing leads south, not even through the exit.
        if (dr < 0 && r == 2) continue;
        if (dr > 0 && r == 15) continue;
        // At column 2 only the steps west and north-west are barred here; a step south-west is
        // left to the test in visit.
        if (dc < 0 && dr <= 0 && col == 2) continue;
        visit(r + dr, col + dc);
      }
  }
  // Index 7 * cols + 9 is row 8, column 10 counted from 0.
  if (is_floor(8, 10) && !seen[7 * c.cols + 9])
    diags.add(c.file, 8, 10, "defeated agents wake at row 8, column 10, from where the exit cannot be reached");
  for (char room : std::string("0ABCDEFGHIJ")) {
    bool floor = false, reached = false, keeper = false;
    for (int r = 1; r <= c.rows; ++r)
      for (int col = 1; col <= c.cols; ++col) {
        if (c.room(r, col) != static_cast<unsigned char>(room)) continue;
        // Doors do not count as floor: a room made of doors alone has none, and reaching only its
        // door does not make it reached.
        if (is_floor(r, col)) {
          floor = true;
          if (seen[(r - 1) * c.cols + (col - 1)]) reached = true;
        }
        // Glyph 1 is the keeper's face (☺). It is not enterable, so the walk never marks its cell
        // and only its presence in the room is tested.
        if (c.glyph(r, col) == 1) keeper = true;
      }
    const std::string name = room == '0' ? "the lobby (room 0)" : std::string("room ") + room;
    if (!floor) diags.add(c.file, 0, 0, name + " has no floor");
    else if (!reached) diags.add(c.file, 0, 0, name + " cannot be reached from the entrance");
    if (room != '0' && !keeper) diags.add(c.file, 0, 0, name + " has no keeper (☺)");
  }
}

void check_mission(const Layout& l, Diags& diags) {
  // The center is no mission; check_center holds its rules.
  if (l.number == 0) return;
  const int module = l.number == 97 ? MAP_LAIR : l.number == kKeyQuestLayout ? MAP_KEYQUEST : MAP_MISSION;
  const auto bytes = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); };
  route_fault fault;
  // The map only borrows the bytes of the layout's strings, so the layout must outlive the call.
  // True means there is no fault to report.
  if (check_route(route_map{module, bytes(l.glyphs), bytes(l.rooms), bytes(l.items)}, fault)) return;
  const std::string name = l.number == 97 ? "the lair" : "layout " + std::to_string(l.number);
  // A negative cell marks a fault that belongs to the layout as a whole, with no place to name.
  if (fault.cell < 0) {
    diags.add(l.file, 0, 0, name + ": " + fault.what);
    return;
  }
  // With 48 columns, cell 100 is row 100 / 48 + 1 = 3, column 100 % 48 + 1 = 5. The glyph grid
  // opens the file, so the row is also its line number.
  const int row = fault.cell / l.cols + 1, col = fault.cell % l.cols + 1;
  diags.add(l.file, row, col,
            name + ", row " + std::to_string(row) + ", column " + std::to_string(col) + ": " + fault.what);
}

MissionCell mission_cell(const Missions& missions, int layout, int record) {
  MissionCell cell;
  const bool lair_back = layout == 98;
  const Layout* l = missions.find(lair_back ? 97 : layout);
  if (!l) return cell;
  // Layout 98 goes on where 97 ends: its record 1 is cell 480 of the lair and its record 384 is
  // cell 863, the last one. Later records fall outside the glyphs and stay blank.
  const int index = (record - 1) + (lair_back ? kMissionRecords : 0);
  // Without this, record 481 of layout 97 would give the cell that belongs to record 1 of layout
  // 98.
  if (layout == 97 && index >= kMissionRecords) return cell;
  if (index < 0 || index >= static_cast<int>(l->glyphs.size())) return cell;
  cell.glyph = l->glyphs[index];
  cell.room = l->rooms[index];
  cell.item = l->items[index];
  return cell;
}

}  // namespace xybor::content
