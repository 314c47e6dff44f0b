#include "tools/xybor_data/colour.h"

#include <cctype>
#include <sstream>

namespace xybor::content {

std::string ansi_attribute(int attribute) {
  // PC colour order (blue, green, cyan, red...) against ANSI's (red, green,
  // yellow, blue...).
  static const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int fg = attribute & 15, bg = (attribute >> 4) & 7;
  std::string s = "\x1b[0";
  if (fg & 8) s += ";1";
  if (attribute & 128) s += ";5";
  s += ";3" + std::to_string(kAnsi[fg & 7]) + ";4" + std::to_string(kAnsi[bg]) + "m";
  return s;
}

bool parse_colour_spec(const std::string& words, int& attribute, std::string& bad_word) {
  struct Word { const char* name; int colour; };
  static const Word kWords[] = {{"BK", 0}, {"BL", 1}, {"G", 2}, {"C", 3}, {"R", 4}, {"M", 5},
                                {"Y", 6}, {"W", 7}, {"BR", 6}, {"GY", 7}};
  int fg = 7, bg = 0, colours = 0, extra = 0;
  std::istringstream in(words);
  for (std::string w; in >> w;) {
    std::string up = w;
    for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (up == "B") { extra |= 8; continue; }
    if (up == "F") { extra |= 128; continue; }
    bool known = false;
    for (const auto& k : kWords)
      if (up == k.name) {
        known = true;
        if (colours == 0) fg = k.colour;
        else if (colours == 1) bg = k.colour;
        ++colours;
      }
    if (!known) { bad_word = w; return false; }
  }
  attribute = ((fg + 16 * bg) | extra) & 0xFF;
  return true;
}

int colour_code_fault(const std::string& line, std::string& what) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '`') continue;
    const size_t close = line.find('`', i + 1);
    if (close == std::string::npos) {
      what = "a colour code without its closing \"`\"";
      return static_cast<int>(i) + 1;
    }
    int attribute;
    std::string bad;
    if (!parse_colour_spec(line.substr(i + 1, close - i - 1), attribute, bad)) {
      what = "\"" + bad + "\" is no colour word";
      return static_cast<int>(i) + 2;
    }
    i = close;
  }
  return 0;
}

}  // namespace xybor::content
