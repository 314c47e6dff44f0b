// The center's menus stand between the map (column 30) and the status box
// (column 55), and the menu area is cleared from column 31 with 23 blanks:
// a menu line must end by column 53, and each text must end above the next
// one the same screen shows.
#include <gtest/gtest.h>

#include <string>

#include "tools/xybor_data/cp437.h"
#include "tools/xybor_data/talk.h"

namespace {

using xybor::content::Diags;
using xybor::content::TalkSet;

// A line as it shows: colour codes removed, one byte a character (CP437).
size_t shown_width(const std::string& line) {
  size_t n = 0;
  bool in_code = false;
  for (char c : line) {
    if (c == '`') {
      in_code = !in_code;
      continue;
    }
    if (!in_code) ++n;
  }
  return n;
}

std::string shown(const std::string& line) {
  std::string out;
  bool in_code = false;
  for (char c : line) {
    if (c == '`') in_code = !in_code;
    else if (!in_code) out += c;
  }
  return xybor::content::cp437_to_utf8(out);
}

TEST(CenterMenus, FitBesideTheMapAndAboveTheNextText) {
  TalkSet texts;
  Diags diags;
  xybor::content::load_talk_file(XYBOR_TALK_WORLD, texts, diags);
  struct Menu {
    int number;
    size_t max_lines;  // rows until the next text or the end of the map
  };
  const Menu menus[] = {
      {149, 15}, {150, 5}, {151, 15}, {152, 15}, {153, 11}, {154, 4}, {155, 15},
      {156, 15}, {157, 15}, {158, 15}, {159, 4}, {160, 3}, {161, 2}, {162, 6},
      {163, 1},  {164, 3},
  };
  for (const Menu& m : menus) {
    const xybor::content::Text* text = texts.find(m.number);
    ASSERT_NE(text, nullptr) << "text " << m.number;
    EXPECT_FALSE(text->lines.empty()) << "text " << m.number;
    EXPECT_LE(text->lines.size(), m.max_lines) << "text " << m.number;
    for (const std::string& line : text->lines)
      EXPECT_LE(shown_width(line), 22u) << "text " << m.number << ": \"" << shown(line) << "\"";
  }
}

}  // namespace
