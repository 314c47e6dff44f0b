#include "platform/door/colour.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Recorder : od::ColourSink {
  std::string out;
  void text(std::string_view run) override { out += run; }
  void attribute(int attr) override { out += "<" + std::to_string(attr) + ">"; }
};

const od::ColourNames& names() {
  static od::ColourNames n = {"BK", "BL", "G", "C", "R", "M", "Y", "W", "BR", "GY", "B", "F"};
  return n;
}

struct Case {
  const char* text;
  const char* expect;
};

TEST(ColourCodes, TextIsSplitIntoRunsAndAttributes) {
  const Case cases[] = {
      {"plain text", "plain text"},
      {"`b g`bright green", "<10>bright green"},
      {"`bl`", "<1>"},
      {"`b y`and`b br`", "<14>and<14>"},
      {"`b r`", "<12>"},
      {"`c`", "<3>"},
      {"`gy`", "<7>"},
      {"`br`", "<6>"},
      {"`r bl`red on blue", "<20>red on blue"},
      {"`f b w`", "<143>"},
      {"`w r f`", "<199>"},                // white on red, flashing
      {"`B  \tG`", "<10>"},                // blanks and tabs between words
      {"`x b zz g`", "<10>"},              // unknown words ignored
      {"``empty", "<7>empty"},             // no word: grey on black
      {"`y r bl`", "<70>"},                // a third colour word is ignored
      {"a`g`b`r`c", "a<2>b<4>c"},
      {"open `g to the end", "open <2>"},  // an open colour code still applies
      {"@\x1f" "blue", "<31>blue"},
      {"@@", "<64>"},
      {"trailing @", "trailing "},
      {"@`x", "<96>x"},                    // the byte after @ is taken, whatever it is
  };
  for (const Case& c : cases) {
    Recorder r;
    od::apply_colour_codes(c.text, names(), '`', '@', r);
    EXPECT_EQ(r.out, c.expect) << "text: " << c.text;
  }
}

TEST(ColourCodes, DelimitersCanBeSwitchedOff) {
  Recorder r;
  od::apply_colour_codes("`g`@x", names(), 0, 0, r);
  EXPECT_EQ(r.out, "`g`@x");
}

TEST(ColourCodes, WithoutColourWordsEverySpecificationIsGrey) {
  od::ColourNames none = {};
  EXPECT_EQ(od::colour_words_attribute("b g", none), 7);
}

}  // namespace
