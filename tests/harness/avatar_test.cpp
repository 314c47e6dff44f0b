/*
 * Feeds short AVATAR/0 byte strings to a Screen and checks the resulting text, attributes and
 * cursor. Most cases start on a new Screen, so no pen, cursor or half-read command carries over.
 * The last test instead keeps one Screen across several feeds, because the parser state must
 * survive between calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness/screen.h"

namespace harness {
namespace {

Screen avatar(std::string_view bytes) {
  Screen s;
  s.feed_avatar(bytes);
  return s;
}

TEST(Avatar, ClearScreenHomesAndSetsCyan) {
  // The blue background set first must not reach cell (10, 10): the pen is reset before the erase,
  // which fills with the current background. The literal is split because "\x0cA" would read as
  // one hex escape.
  Screen s = avatar("\x1b[1;31;44mold text\x1b[5;5H\x0c" "A");
  EXPECT_EQ(s.row_text(1), "A");
  EXPECT_EQ(s.text(), "A" + std::string(23, '\n'));
  EXPECT_EQ(s.cell(1, 1).attribute(), 3);
  EXPECT_EQ(s.cell(10, 10).bg, 0);
}

TEST(Avatar, Attributes) {
  struct Case {
    const char* name;
    std::string bytes;
    int attribute;
  };
  // In 0x9C, bit 7 is blink, the next three bits give background 1 and the low four foreground 12.
  // The explicit length 4 keeps the zero byte, which would otherwise end the string.
  const std::vector<Case> cases = {
      {"set", "\x16\x01\x1e" "A", 0x1E},
      {"set with blink bit", "\x16\x01\x9c" "A", 0x9C},
      {"set black on black", std::string("\x16\x01\x00" "A", 4), 0x00},
      {"blink on", "\x16\x01\x04\x16\x02" "A", 0x84},
      {"a new attribute ends blink", "\x16\x01\x04\x16\x02\x16\x01\x04" "A", 0x04},
      {"ANSI colours pass through", "\x1b[1;32mA", 0x0A},
      {"ANSI reset after AVATAR colour", "\x16\x01\x1e\x1b[0mA", 0x07},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(avatar(c.bytes).cell(1, 1).attribute(), c.attribute) << c.name;
  }
}

TEST(Avatar, RepeatAndText) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string row1;
  };
  // After ^Y the next byte is data, so 0x16 is drawn rather than starting a command.
  const std::vector<Case> cases = {
      {"repeat", "\x19X\x05" "!", "XXXXX!"},
      {"repeat a picture", "\x19\xdb\x03", "███"},
      {"repeat none", std::string("a\x19X\x00" "b", 5), "ab"},
      {"repeat a command byte as its picture", "\x19\x16\x02", "▬▬"},
      {"text is code page 437", "\x84\x01\x7f", "ä☺⌂"},
      {"unknown command dropped with its code", "a\x16\x0e" "b", "ab"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(avatar(c.bytes).row_text(1), c.row1) << c.name;
  }
  EXPECT_EQ(avatar("\x19=\x50").row_text(1), std::string(80, '='));
}

TEST(Avatar, CursorCommands) {
  struct Case {
    const char* name;
    std::string bytes;
    int row;
    int col;
  };
  // Row 5, column 10, counted from 1; here 0x0a is a column, not a line feed.
  const std::string to_5_10 = "\x16\x08\x05\x0a";
  const std::vector<Case> cases = {
      {"goto", to_5_10, 5, 10},
      {"up", to_5_10 + "\x16\x03", 4, 10},
      {"down", to_5_10 + "\x16\x04", 6, 10},
      {"left", to_5_10 + "\x16\x05", 5, 9},
      {"right", to_5_10 + "\x16\x06", 5, 11},
      {"up stops at the top", "\x16\x03\x16\x03", 1, 1},
      {"goto the last cell", "\x16\x08\x18\x50", 24, 80},
  };
  for (const Case& c : cases) {
    Screen s = avatar(c.bytes);
    EXPECT_EQ(s.cursor_row(), c.row) << c.name;
    EXPECT_EQ(s.cursor_col(), c.col) << c.name;
  }
}

TEST(Avatar, ClearToEndOfLineUsesTheAttribute) {
  // The cursor goes to column 3 and attribute 0x40 sets background 4, so the clear colours columns
  // 3 to 80 only.
  Screen s = avatar("abcdef\x16\x08\x01\x03\x16\x01\x40\x16\x07");
  EXPECT_EQ(s.row_text(1), "ab");
  EXPECT_EQ(s.cell(1, 2).bg, 0);
  EXPECT_EQ(s.cell(1, 3).bg, 4);
  EXPECT_EQ(s.cell(1, 80).bg, 4);
  EXPECT_EQ(s.cell(2, 1).bg, 0);
}

TEST(Avatar, CommandsSplitAcrossFeeds) {
  Screen s;
  // The cuts fall inside each command: 0x04 arrives alone yet must be taken as the column, not as
  // cursor down.
  for (std::string part : {"\x16", "\x08\x03", "\x04", "\x16\x01", "\x1e", "\x19", "Z", "\x02"})
    s.feed_avatar(part);
  EXPECT_EQ(s.row_text(3), "   ZZ");
  EXPECT_EQ(s.cell(3, 4).attribute(), 0x1E);
}

}  // namespace
}  // namespace harness
