// comm's rules that need no screen: which day "yesterday" is, and what of a
// caller's text may reach another caller's terminal.
#include <gtest/gtest.h>

#include <string>

#include "comm/news.h"
#include "share/typed.h"

namespace {

TEST(NewsYesterday, IsTheDayBeforeOrTheLastDayOfTheMonthBefore) {
  struct Case {
    int day, month, yesterday;
  } cases[] = {
      {15, 6, 14}, {2, 1, 1},                                              // within the month
      {1, 1, 31},  {1, 2, 31}, {1, 4, 31}, {1, 6, 31}, {1, 8, 31}, {1, 9, 31}, {1, 11, 31},
      {1, 3, 28},                                                          // no leap years
      {1, 5, 30},  {1, 7, 30}, {1, 10, 30}, {1, 12, 30},
  };
  for (const Case& c : cases)
    EXPECT_EQ(news_yesterday(c.day, c.month), c.yesterday) << c.day << "." << c.month << ".";
}

std::string copied(const std::string& text, int width, bool keep_breaks = false) {
  char out[512];
  typed_copy(out, text.c_str(), width, keep_breaks);
  return out;
}

TEST(TypedCopy, KeepsTextAndColourCodesDropsControlBytesAndCutsAtTheWidth) {
  EXPECT_EQ(copied("%s%s%n `b r`red @x", 80), "%s%s%n `b r`red @x");
  EXPECT_EQ(copied("\x1b[2Jcleared\x1b[31m", 80), "[2Jcleared[31m");
  EXPECT_EQ(copied(std::string("bell\x07 back\b tab\t del\x7f"), 80), "bell back tab del");
  EXPECT_EQ(copied("line\n\rbreak", 80), "linebreak");
  EXPECT_EQ(copied("line\n\rbreak", 80, true), "line\n\rbreak");
  EXPECT_EQ(copied(std::string(100, 'a'), 65), std::string(65, 'a'));
  // The width counts the bytes of the stored field, dropped ones too.
  EXPECT_EQ(copied("\x1b\x1b" + std::string(20, 'b'), 12), std::string(10, 'b'));
  // The pictures of the code page above 127 stay; those below 32 are
  // controls to some terminals.
  EXPECT_EQ(copied("\xb0\xdb\x01\x11 pictures", 80), "\xb0\xdb pictures");
}

}  // namespace
