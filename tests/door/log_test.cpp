/*
 * Checks that log_safe writes control bytes in caret form and cuts long text.
 */
#include "platform/door/log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Log, ControlBytesAndLongTextAreMadeSafe) {
  struct Case {
    std::string text;
    size_t max;
    std::string logged;
  };
  const Case cases[] = {
      {"Anna Berg", 400, "Anna Berg"},
      {"Evil\x1b[2J\x07Name", 400, "Evil^[[2J^GName"},
      {std::string("a\0b\r\nc\x7f", 7), 400, "a^@b^M^Jc^?"},
      {"J\x94rg", 400, "J\x94rg"},  // a CP437 letter is no control byte
      {std::string(1000, 'x'), 10, "xxxxxxxxxx ... (990 more bytes)"},
  };
  // The caret's partner is the byte XOR 0x40: 0x07 gives G, 0x7F gives ?.
  for (const Case& c : cases) EXPECT_EQ(od::log_safe(c.text, c.max), c.logged);
}

}  // namespace
