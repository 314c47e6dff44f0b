/*
 * Scans a text once, gathering plain bytes into a run and handing that run to the sink before each
 * attribute change, so the sink gets text and colours in reading order. The words of a colour code
 * are folded into one PC attribute byte.
 */
#include "platform/door/colour.h"

#include <cctype>
#include <cstring>
#include <string>

namespace od {

int colour_words_attribute(std::string_view words, const ColourNames& names) {
  int colours[2] = {7, 0};
  int found = 0;
  int extra = 0;
  size_t i = 0;
  while (i < words.size()) {
    while (i < words.size() && (words[i] == ' ' || words[i] == '\t')) ++i;
    size_t start = i;
    while (i < words.size() && words[i] != ' ' && words[i] != '\t') ++i;
    if (start == i) break;
    std::string word(words.substr(start, i - start));
    for (char& ch : word) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (int w = 0; w < 12; ++w) {
      if (names[w][0] == '\0' || word != names[w]) continue;
      if (w == kBright) {
        extra |= 8;
      } else if (w == kFlashing) {
        extra |= 128;
      } else if (found < 2) {
        // Brown and grey have list indexes 8 and 9, which are no colour values, so they are mapped
        // to 6 and 7. A third colour word is ignored.
        int value = w == kBrown ? 6 : w == kGrey ? 7 : w;
        colours[found++] = value;
      }
      break;
    }
  }
  // "bright red blue" gives 4 + 16 * 1 = 20, then 28 with bright. A code without known words gives
  // 7.
  return (colours[0] + 16 * colours[1]) | extra;
}

void apply_colour_codes(std::string_view text, const ColourNames& names, char delimiter, char colour_char,
                        ColourSink& sink) {
  size_t run = 0;
  size_t i = 0;
  auto flush = [&](size_t end) {
    if (end > run) sink.text(text.substr(run, end - run));
  };
  while (i < text.size()) {
    char c = text[i];
    if (delimiter && c == delimiter) {
      flush(i);
      size_t close = text.find(delimiter, i + 1);
      size_t end = close == std::string_view::npos ? text.size() : close;
      sink.attribute(colour_words_attribute(text.substr(i + 1, end - i - 1), names));
      i = close == std::string_view::npos ? text.size() : close + 1;
      run = i;
    } else if (colour_char && c == colour_char) {
      flush(i);
      if (i + 1 < text.size()) {
        sink.attribute(static_cast<unsigned char>(text[i + 1]));
        i += 2;
      } else {
        // A colour character that ends the text has no byte to set, so it is dropped.
        i += 1;
      }
      run = i;
    } else {
      ++i;
    }
  }
  flush(text.size());
}

}  // namespace od
