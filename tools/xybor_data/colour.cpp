/*
 * Turns colour words into a PC attribute and an attribute into an ANSI sequence. colour_code_fault
 * cuts the words out from between backquotes and gives them to parse_colour_spec, which tests each
 * against colour_words before the door kit computes the value.
 */
#include "tools/xybor_data/colour.h"

#include <cctype>
#include <cstring>
#include <sstream>

#include "platform/door/colour.h"
#include "platform/door/emulation.h"
#include "share/colour_words.h"

namespace xybor::content {

std::string ansi_attribute(int attribute) {
  // The kit's own order of the ANSI colours (PC blue is ANSI 4, ...).
  const int fg = attribute & 15, bg = (attribute >> 4) & 7;
  // The leading 0 resets bold and blinking left by an earlier sequence. Attribute 23 (7 on 1)
  // gives ESC[0;37;44m.
  std::string s = "\x1b[0";
  if (fg & 8) s += ";1";
  if (attribute & 128) s += ";5";
  s += ";3" + std::to_string(od::ansi_colour(fg)) + ";4" + std::to_string(od::ansi_colour(bg)) + "m";
  return s;
}

bool parse_colour_spec(const std::string& words, int& attribute, std::string& bad_word) {
  od::ColourNames names = {};
  for (int i = 0; i < 12; ++i) std::strncpy(names[i], colour_words[i], sizeof names[i] - 1);
  std::istringstream in(words);
  for (std::string w; in >> w;) {
    std::string up = w;
    for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    bool known = false;
    for (const char* word : colour_words) known = known || up == word;
    if (!known) {
      bad_word = w;
      return false;
    }
  }
  attribute = od::colour_words_attribute(words, names) & 0xFF;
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
    // An empty pair of backquotes holds no word to reject and passes.
    if (!parse_colour_spec(line.substr(i + 1, close - i - 1), attribute, bad)) {
      what = "\"" + bad + "\" is no colour word";
      // Points at the first character after the backquote, whichever word is bad: a backquote at
      // index 4 gives column 6.
      return static_cast<int>(i) + 2;
    }
    // Resumes after the closing backquote, which would otherwise be taken for an opening one.
    i = close;
  }
  return 0;
}

}  // namespace xybor::content
