#include "tools/xybor_data/places.h"

#include <string>

namespace xybor::content {

namespace {

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 24;
constexpr int kFrameLast = 53;  // the frame of the battle arena and of the mission maps stands at column 54

struct PlaceRange {
  int first, last;
  TextPlace place;
};

// The texts the game shows anywhere but column 1 in the first style.
constexpr PlaceRange kPlaces[] = {
    {15, 15, {20, 1}},     // the opening screen's greeting
    {40, 49, {3, 1}},      // the romance cards
    {65, 65, {2, 1}},      // the store's slot question
    {8, 8, {56, 1}},       // L refused (beside the arena in a battle)
    {77, 78, {3, 2, 0, kFrameLast}},  // a beginner's hints, inside the arena
    {81, 81, {3, 2, 0, kFrameLast}},  // zapped down
    {83, 83, {2, 2}},      // a beginner's hint after a battle
    {94, 94, {56, 1}},     // no movement key (beside the arena in a battle)
    {122, 122, {48, 2}},   // the Venus encounter
    {123, 123, {47, 2}},
    {124, 135, {3, 2}},
    {140, 140, {1, 3, 22}},  // under the arena, one paragraph
    {141, 141, {2, 2, 0, kFrameLast}},  // fire without waves, inside the arena
    {142, 142, {56, 1}},     // the droid panel's labels
    {147, 161, {32, 2}},     // the center's room menus and the bank
    {162, 162, {32, 2}},     // the movement keys beside the center map
    {163, 164, {32, 2}},
    {99, 100, {32, 2}},      // the bank's refusals
    {165, 165, {3, 2}},      // the store's heading
    {166, 166, {23, 2}},
    {167, 167, {50, 2}},
    {168, 169, {28, 2}},
    {170, 170, {13, 2}},
    {171, 171, {58, 2}},
    {172, 172, {72, 2}},
    {173, 173, {22, 2}},
    {174, 174, {58, 2}},
    {175, 183, {13, 2}},  // the kinds of goods
    {184, 186, {5, 2}},   // the empty slots on the left
    {187, 188, {48, 2}},  // and on the right
    {189, 189, {1, 2}},   // the card numbers
    {194, 195, {1, 3, 23}},  // the menu lines of the center and the zone map
    {527, 527, {1, 3, 23}},  // and of the mission maps
    {201, 201, {30, 2}},     // the zone pack
    {214, 216, {3, 2, 0, kFrameLast}},  // a mission's briefing, inside the map's frame
    {231, 236, {75, 2}},     // the word's letters under the mission map
    {272, 274, {3, 2, 0, kFrameLast}},  // docked after a lost battle, inside the arena
    {275, 275, {26, 2, 0, 62}},  // inside the sysop's shell window
    {276, 276, {21, 2, 0, 62}},
    {281, 281, {4, 1}},  // the trap game
    {283, 283, {8, 1}},
    {322, 323, {10, 2}},  // the rankings' marks
};

}  // namespace

TextPlace text_place(int number) {
  for (const PlaceRange& r : kPlaces)
    if (number >= r.first && number <= r.last) return r.place;
  return {};
}

int visible_width(const std::string& line) {
  int width = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '`') {
      const size_t close = line.find('`', i + 1);
      if (close == std::string::npos) break;
      i = close;
      continue;
    }
    ++width;
  }
  return width;
}

int line_end_column(int visible, const TextPlace& place) {
  return place.column + visible - 1 + (place.style == 1 ? 1 : 0);
}

void check_text_places(const TalkSet& talk, Diags& diags) {
  for (const Text& t : talk.texts) {
    const TextPlace place = text_place(t.number);
    const std::string name = "text " + std::to_string(t.number);
    if (place.style == 3) {
      // One paragraph: the first line cleared from the column, every further
      // one printed after a blank.
      long cells = 0;
      for (size_t i = 0; i < t.lines.size(); ++i) cells += visible_width(t.lines[i]) + (i > 0 ? 1 : 0);
      const long room = static_cast<long>(kScreenRows - place.row + 1) * kScreenCols - (place.column - 1);
      if (cells > room)
        diags.add(t.file, t.line, 0,
                  name + " runs on for " + std::to_string(cells) + " characters from row " +
                      std::to_string(place.row) + ", column " + std::to_string(place.column) +
                      ", past the screen's last row (" + std::to_string(room) + " fit)");
      continue;
    }
    for (size_t i = 0; i < t.lines.size(); ++i) {
      const int end = line_end_column(visible_width(t.lines[i]), place);
      if (end <= place.last_col) continue;
      const int line = i < t.line_numbers.size() ? t.line_numbers[i] : t.line;
      diags.add(t.file, line, 0,
                name + " is shown from column " + std::to_string(place.column) + " and this line reaches column " +
                    std::to_string(end) + (place.style == 1 ? " (with the blank the game appends)" : "") +
                    (place.last_col < kScreenCols
                         ? ": past column " + std::to_string(place.last_col) + " it runs over the frame it stands in"
                         : std::string(": past column 80 it wraps onto the next row")));
    }
  }
}

}  // namespace xybor::content
