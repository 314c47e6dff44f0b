/*
 * Checks the code page 437 tables in both directions: single bytes against known pictures, the
 * whole byte range for uniqueness and round trips, and whole texts with characters that have no
 * place in the page. The cases need no terminal or shared state, so each test stands alone.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/harness/screen.h"

namespace harness {
namespace {

TEST(Cp437, KnownPictures) {
  struct Case {
    unsigned char byte;
    const char* utf8;
  };
  const std::vector<Case> cases = {
      {0x01, "☺"}, {0x02, "☻"}, {0x03, "♥"}, {0x04, "♦"}, {0x05, "♣"}, {0x06, "♠"},
      {0x07, "•"}, {0x0A, "◙"}, {0x0D, "♪"}, {0x10, "►"}, {0x11, "◄"}, {0x18, "↑"},
      {0x1B, "←"}, {0x1E, "▲"}, {0x1F, "▼"}, {0x20, " "},  {0x41, "A"},  {0x7E, "~"},
      {0x7F, "⌂"}, {0x80, "Ç"}, {0x9B, "¢"}, {0xB0, "░"}, {0xB1, "▒"}, {0xB2, "▓"},
      {0xB3, "│"}, {0xBA, "║"}, {0xC4, "─"}, {0xC9, "╔"}, {0xCD, "═"}, {0xDA, "┌"},
      {0xDB, "█"}, {0xDC, "▄"}, {0xDF, "▀"}, {0xE0, "α"}, {0xE1, "ß"}, {0xE3, "π"},
      {0xEC, "∞"}, {0xF8, "°"}, {0xFA, "·"}, {0xFD, "²"}, {0xFE, "■"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437_to_utf8(std::string(1, static_cast<char>(c.byte))), c.utf8)
        << "byte " << int{c.byte};
    EXPECT_EQ(utf8_to_cp437(c.utf8), std::string(1, static_cast<char>(c.byte))) << c.utf8;
  }
  EXPECT_EQ(cp437_to_unicode(0xFF), U'\u00A0');
}

TEST(Cp437, EveryByteHasItsOwnPictureAndReadsBack) {
  std::set<char32_t> seen;
  // Byte 0 is left out: unicode_to_cp437 answers 0 for a character outside the page, so a 0 could
  // not be told from a failed lookup.
  for (int b = 1; b < 256; ++b) {
    const char32_t ch = cp437_to_unicode(static_cast<unsigned char>(b));
    EXPECT_TRUE(seen.insert(ch).second) << "byte " << b << " shares its picture";
    EXPECT_EQ(unicode_to_cp437(ch), b) << "byte " << b;
  }
  // The controls read as themselves too, so text with line ends converts.
  EXPECT_EQ(utf8_to_cp437("a\r\nb"), "a\r\nb");
}

TEST(Cp437, Utf8ConversionOfWholeTexts) {
  EXPECT_EQ(cp437_to_utf8("\xc9\xcd\xbb ok \x03"), "╔═╗ ok ♥");
  EXPECT_EQ(utf8_to_cp437("╔═╗ ok ♥"), "\xc9\xcd\xbb ok \x03");
  EXPECT_EQ(utf8_to_cp437("β µ"), "\xe1 \xe6");  // look-alikes fonts use
  EXPECT_EQ(utf8_to_cp437("a€b"), "a?b");         // not in the code page
  // The literal is split because a hex escape takes every hex digit after it, and "\xffb" would be
  // read as one number.
  EXPECT_EQ(utf8_to_cp437("a\xff" "b"), "a?b");   // not UTF-8
  EXPECT_EQ(utf8_to_cp437("a\xe2\x98"), "a??");    // cut short: each lost byte
  EXPECT_EQ(unicode_to_cp437(U'€'), 0);
}

}  // namespace
}  // namespace harness
