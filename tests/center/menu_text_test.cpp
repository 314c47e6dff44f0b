// The center's menus stand between the map (column 30) and the status box
// (column 55), and the menu area is cleared from column 31 with 23 blanks:
// a menu line must end by column 53, and each text must end above the next
// one the same screen shows.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// The texts of a talk file: number -> lines, colour codes removed, counted
// in characters (UTF-8 pictures count one each).
std::map<int, std::vector<std::string>> read_texts(const std::string& path) {
  std::map<int, std::vector<std::string>> texts;
  std::ifstream in(path);
  std::string line;
  int current = -1;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '#') continue;
    if (!line.empty() && line[0] == '@') {
      current = std::stoi(line.substr(1));
      texts[current];
      continue;
    }
    if (current < 0) continue;
    std::string shown;
    bool in_code = false;
    for (char c : line) {
      if (c == '`') {
        in_code = !in_code;
        continue;
      }
      if (!in_code) shown += c;
    }
    texts[current].push_back(shown);
  }
  // Trailing empty lines are not shown.
  for (auto& [number, lines] : texts)
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return texts;
}

size_t characters(const std::string& utf8) {
  size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

TEST(CenterMenus, FitBesideTheMapAndAboveTheNextText) {
  const auto texts = read_texts(XYBOR_TALK_WORLD);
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
    const auto it = texts.find(m.number);
    ASSERT_NE(it, texts.end()) << "text " << m.number;
    EXPECT_FALSE(it->second.empty()) << "text " << m.number;
    EXPECT_LE(it->second.size(), m.max_lines) << "text " << m.number;
    for (const std::string& line : it->second)
      EXPECT_LE(characters(line), 22u) << "text " << m.number << ": \"" << line << "\"";
  }
}

}  // namespace
