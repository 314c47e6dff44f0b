/*
 * Compiles the sources of the shipped screens into the bytes the game directory gets, and draws
 * the world map from the zone layouts. load_screens takes the fixed list of names and hands each
 * source to compile_screen, which reports through the shared Diags and fills its output as it
 * goes, so the bytes count only when it returns true. make_drmap works apart from that: it asks
 * passage about both sides of the borders between zones and paints the answers on a Canvas, which
 * turns its cells into ANSI text at the end.
 */
#include "tools/xybor_data/screens.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "tools/xybor_data/cp437.h"
#include "tools/xybor_data/textfile.h"

namespace xybor::content {

const std::vector<std::string>& shipped_screens() {
  static const std::vector<std::string> names{
      "SPARKY.ANS", "STARDUST.ANS", "VENUS0.ANS", "ORLETA.ANS", "HELP.TXT",
      "WHATNEW.TXT", "LAB.TXT", "ADVER1.TXT", "BRIEF.TXT"};
  return names;
}

bool compile_screen(const std::string& name, const std::string& file, Diags& diags, std::string& out) {
  std::vector<SourceLine> lines;
  if (!read_lines(file, lines, diags)) return false;
  const bool ansi = name.size() > 4 && name.substr(name.size() - 4) == ".ANS";
  // Diags is shared with other sources, so success is judged by whether this call added findings,
  // not by whether the list is empty.
  const size_t before = diags.size();
  while (!lines.empty() && lines.back().text.empty()) lines.pop_back();
  if (lines.empty()) diags.add(file, 0, 0, "the screen is empty");
  if (ansi && static_cast<int>(lines.size()) > kScreenRows)
    diags.add(file, kScreenRows + 1, 1, "an ANSI screen has at most 23 lines; the game prompts on row 23");
  // A text file pauses every 22 lines: one line more would stand alone on a
  // page of its own.
  const int count = static_cast<int>(lines.size());
  // With 22 lines a page, 23 or 45 lines leave a remainder of 1 and are refused, while 22, 24 and
  // 44 pass. The first test lets a file of a single line through.
  if (!ansi && count > kTextPageLines && count % kTextPageLines == 1)
    diags.add(file, lines.back().number, 1,
              "a text file pages every " + std::to_string(kTextPageLines) + " lines, and its last line (" +
                  std::to_string(count) + ") would stand alone on a page: shorten it by one line or add more");
  out.clear();
  if (ansi) out += "\x1b[0m\x1b[2J\x1b[1;1H";
  int attribute = 7;
  for (size_t n = 0; n < lines.size(); ++n) {
    const SourceLine& line = lines[n];
    std::string bytes;
    // Conversion comes first because CP437 has one byte per character: from here on a byte index
    // plus 1 is the column for a finding.
    if (!line_to_cp437(file, line, bytes, diags)) continue;
    std::string shown;
    int width = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
      const unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b == '`') {
        if (!ansi) {
          diags.add(file, line.number, static_cast<int>(i) + 1, "a text file cannot hold colour codes (\"`\")");
          break;
        }
        const size_t close = bytes.find('`', i + 1);
        if (close == std::string::npos) {
          diags.add(file, line.number, static_cast<int>(i) + 1, "a colour code without its closing \"`\"");
          break;
        }
        std::string bad;
        if (!parse_colour_spec(bytes.substr(i + 1, close - i - 1), attribute, bad)) {
          diags.add(file, line.number, static_cast<int>(i) + 2, "\"" + bad + "\" is no colour word");
          break;
        }
        shown += ansi_attribute(attribute);
        // Resumes after the closing backquote without raising width, so colour codes take no part
        // in the 79-column limit.
        i = close;
        continue;
      }
      if (cp437_is_terminal_control(b)) {
        diags.add(file, line.number, static_cast<int>(i) + 1,
                  "a character that terminals take as a control code, not a picture");
        break;
      }
      shown += static_cast<char>(b);
      ++width;
    }
    if (width > kScreenColumns)
      diags.add(file, line.number, kScreenColumns + 1,
                "a screen line shows at most 79 columns, this one " + std::to_string(width));
    out += shown;
    // The last line gets no CR LF, so a screen of 23 lines leaves the cursor on row 23 instead of
    // moving it on.
    if (n + 1 < lines.size()) out += "\r\n";
  }
  if (ansi) out += "\x1b[0m";
  return diags.size() == before;
}

void load_screens(const std::string& dir, std::vector<Screen>& screens, Diags& diags) {
  namespace fs = std::filesystem;
  screens.clear();
  for (const auto& name : shipped_screens()) {
    const std::string file = (fs::path(dir) / (name + ".txt")).string();
    if (!fs::exists(file)) {
      diags.add(file, 0, 0, "the screen " + name + " is missing");
      continue;
    }
    Screen s{name, file, {}};
    // A source with findings is left out, so positions in screens need not match those in
    // shipped_screens().
    if (compile_screen(name, file, diags, s.bytes)) screens.push_back(std::move(s));
  }
}

// Answers for one side only: a door out of a zone says nothing about a door back, so make_drmap
// asks again from the neighbour. The range test has to stand first because it guards the index
// into world.zones. In kXyborZone the droid-door glyph is Dr. Xybor's own door and leads to no
// neighbour, so it counts as none.
Passage passage(const World& world, int zone, Side side) {
  if (zone < 1 || zone > kZones || !world.zones[zone].loaded || neighbour(zone, side) == 0) return Passage::none;
  const SideRule& r = side_rule(side);
  const unsigned char g = world.zones[zone].at(r.door_row, r.door_col);
  const zone_step step = zone_glyph_of(g).step;
  if (step == ZONE_STEP_DOOR) return Passage::door;
  if (step == ZONE_STEP_DROID_DOOR && zone != kXyborZone) return Passage::droid;
  return Passage::none;
}

namespace {

// Text of the map with colours, built cell by cell.
class Canvas {
 public:
  // Rows are stored 80 cells apart although put stops at column 79, so column 80 stays blank. Row
  // 2, column 7 is cell 1 * 80 + 6 = 86.
  Canvas() : glyph_(kScreenRows * 80, ' '), attr_(kScreenRows * 80, 7) {}
  void put(int row, int col, unsigned char g, int attribute) {
    if (row < 1 || row > kScreenRows || col < 1 || col > kScreenColumns) return;
    glyph_[(row - 1) * 80 + col - 1] = static_cast<char>(g);
    attr_[(row - 1) * 80 + col - 1] = attribute;
  }
  void text(int row, int col, const std::string& cp437, int attribute) {
    for (size_t i = 0; i < cp437.size(); ++i) put(row, col + static_cast<int>(i), static_cast<unsigned char>(cp437[i]), attribute);
  }
  std::string ansi(int rows) const {
    std::string out = "\x1b[0m\x1b[2J\x1b[1;1H";
    int current = -1;
    for (int r = 0; r < rows; ++r) {
      int last = kScreenColumns - 1;
      while (last >= 0 && glyph_[r * 80 + last] == ' ') --last;
      for (int c = 0; c <= last; ++c) {
        const int a = attr_[r * 80 + c];
        // A blank shows only its background, so a colour change is skipped when the background
        // bits (0x70) agree: after text in 14, a blank in 7 costs no sequence and current stays
        // 14. The current >= 0 test forces a sequence at the first cell drawn, because -1 has
        // those bits set too.
        if (a != current && !(glyph_[r * 80 + c] == ' ' && (a & 0x70) == (current & 0x70) && current >= 0)) {
          out += ansi_attribute(a);
          current = a;
        }
        out += glyph_[r * 80 + c];
      }
      if (r + 1 < rows) out += "\r\n";
    }
    out += "\x1b[0m";
    return out;
  }

 private:
  std::string glyph_;
  std::vector<int> attr_;
};

std::string cp(const std::string& utf8) {
  std::string out;
  int bad = 0;
  utf8_to_cp437(utf8, out, bad);
  return out;
}

}  // namespace

std::string make_drmap(const World& world) {
  Canvas c;
  const int left = 7;  // column of zone column 0's label
  c.text(1, 20, cp("═══ DR. XYBOR'S WORLD: THE HUNDRED ZONES ═══"), 14);
  for (int z = 1; z <= kZones; ++z) {
    // Zones run down the columns: zone 42 has x = 4 and y = 1, so its label starts at row 4,
    // column 35. That makes z + 10 the zone to the right and z + 1 the one below.
    const int x = (z - 1) / 10, y = (z - 1) % 10;
    const int row = 2 + 2 * y, col = left + 7 * x;
    char label[8];
    std::snprintf(label, sizeof label, "%3d", z);
    c.text(row, col, label, key_pc_colour(key_colour(z)));
    if (z == 1) c.put(row, col - 1, 0xFE, 15);      // ■ the center
    if (z == kXyborZone) c.put(row, col - 1, 0xEA, 128 + 12);  // Ω Dr. Xybor
    auto mark = [&](Passage p, int owner, bool across) -> std::pair<unsigned char, int> {
      if (p == Passage::none) return {' ', 7};
      if (p == Passage::door) return {static_cast<unsigned char>(across ? 0xC4 : 0xB3), 14};
      return {static_cast<unsigned char>(across ? 0xCD : 0xBA), key_pc_colour(key_colour(owner))};
    };
    if (x < 9) {
      auto a = mark(passage(world, z, Side::right), z, true);
      auto b = mark(passage(world, z + 10, Side::left), z + 10, true);
      // A zone's seven columns are three for the label, one blank, two for the halves of the
      // passage and one for the next zone's marker. Each half is drawn from its own side, so a
      // one-way door shows as half a line.
      c.put(row, col + 4, a.first, a.second);
      c.put(row, col + 5, b.first, b.second);
    }
    if (y < 9) {
      auto a = mark(passage(world, z, Side::bottom), z, false);
      auto b = mark(passage(world, z + 1, Side::top), z + 1, false);
      c.put(row + 1, col + 1, a.first, a.second);
      c.put(row + 1, col + 2, b.first, b.second);
    }
  }
  c.text(21, 3, cp("■ center  Ω Dr. Xybor  ─│ doors  ═║ droid doors, in the colour of their key"), 7);
  // Repaints the two legend marks in the colours used on the map; 3 and 13 are their columns in
  // the text above and must move with it.
  c.put(21, 3, 0xFE, 15);
  c.put(21, 13, 0xEA, 128 + 12);
  static const char* kShort[] = {"RED", "LT.GREEN", "LT.BLUE", "CYAN", "PURPLE",
                                 "WHITE", "BROWN", "GREEN", "BLUE", "LT.CYAN"};
  int col = 3;
  c.text(22, col, "Keys:", 7);
  col += 6;
  for (int k = 1; k <= 19; k += 2) {
    const std::string name = kShort[k / 2];
    c.text(22, col, name, key_pc_colour(k));
    col += static_cast<int>(name.size()) + 1;
  }
  // Row 23 is left out, since the game prompts there.
  return c.ansi(22);
}

}  // namespace xybor::content
