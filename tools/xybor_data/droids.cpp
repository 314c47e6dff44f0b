/*
 * Reads the designs line by line, with current as the open design (0 for none) and rows as its
 * picture lines so far. A new "@" line or the end of the file closes the open design through
 * finish. The last loop then checks every design's length, which also catches those that were
 * never opened.
 */
#include "tools/xybor_data/droids.h"

#include <filesystem>
#include <vector>

#include "tools/xybor_data/cp437.h"
#include "tools/xybor_data/textfile.h"

namespace xybor::content {

void load_droids(const std::string& path, Droids& droids, Diags& diags) {
  droids = Droids{};
  if (!std::filesystem::exists(path)) return;
  std::vector<SourceLine> lines;
  if (!read_lines(path, lines, diags)) return;
  droids.present = true;
  int current = 0, header = 0, rows = 0;
  auto finish = [&]() {
    if (current && rows != 6)
      diags.add(path, header, 1, "design " + std::to_string(current) + " needs 6 lines (two frames of 3), it has " +
                                     std::to_string(rows));
  };
  for (const auto& line : lines) {
    const std::string& s = line.text;
    // Comment and design marks are tested first, so a picture line cannot begin with "#" or "@".
    if (!s.empty() && s[0] == '#') continue;
    if (!s.empty() && s[0] == '@') {
      finish();
      current = 0;
      rows = 0;
      header = line.number;
      const std::string n = s.substr(1);
      if (n.size() != 1 || n[0] < '1' || n[0] > '6') {
        diags.add(path, line.number, 1, "a design line is @1 to @6");
        continue;
      }
      current = n[0] - '0';
      if (!droids.design[current].empty()) {
        diags.add(path, line.number, 1, "design " + n + " is given twice");
        // The first version stays; the picture lines under the repeated header are reported as
        // outside a design.
        current = 0;
      }
      continue;
    }
    if (s.empty()) continue;
    if (!current) {
      diags.add(path, line.number, 1, "a picture line outside a design (no @N line above it)");
      continue;
    }
    std::string bytes;
    // A line that cannot be converted still counts as a row, so finish does not also report a
    // short design.
    if (!line_to_cp437(path, line, bytes, diags)) { ++rows; continue; }
    if (bytes.size() != 3) {
      diags.add(path, line.number, 0, "a droid line has 3 characters");
    } else {
      for (size_t i = 0; i < 3; ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (cp437_is_terminal_control(b) || b == '%' || b == '`' || b == '@')
          diags.add(path, line.number, static_cast<int>(i) + 1, "this character cannot be a droid's glyph");
      }
    }
    // Six lines of 3 give the 18 cells. Further lines are counted for finish but not stored.
    if (rows < 6) droids.design[current] += bytes;
    ++rows;
  }
  finish();
  for (int d = 1; d <= kDroidDesigns; ++d)
    if (droids.design[d].size() != kDroidCells)
      diags.add(path, 0, 0, "design " + std::to_string(d) + " is missing or incomplete");
}

}  // namespace xybor::content
