// Colour codes inside texts. A colour delimiter (the backquote) opens a
// colour code that runs to the next one; its words, upper-cased, are
// looked up among the twelve colour words: the first colour word sets the
// foreground, a second the background; brown counts as yellow's 6 and grey
// as white's 7; bright adds 8 and flashing 128; other words are ignored.
// The colour character (the at sign) with the byte after it sets that byte
// as the attribute. Everything else is text.
#pragma once

#include <string_view>

namespace od {

// Index of each colour word in the list of twelve.
enum ColourWord { kBlack, kBlue, kGreen, kCyan, kRed, kMagenta, kYellow, kWhite, kBrown, kGrey, kBright, kFlashing };

using ColourNames = char[12][33];

class ColourSink {
 public:
  virtual ~ColourSink() = default;
  virtual void text(std::string_view run) = 0;
  virtual void attribute(int attr) = 0;
};

// The attribute of one colour code (the words between the delimiters).
int colour_words_attribute(std::string_view words, const ColourNames& names);

// Splits text into runs and attribute changes. A delimiter or colour
// character of 0 is off. A colour code left open at the end of the text
// still applies.
void apply_colour_codes(std::string_view text, const ColourNames& names, char delimiter, char colour_char,
                        ColourSink& sink);

}  // namespace od
