#include <gtest/gtest.h>

#include <set>
#include <string>

#include "share/mission_glyphs.h"
#include "share/zone_glyphs.h"
#include "tools/xybor_data/cp437.h"

namespace xybor::content {
namespace {

// Each row of the zone and mission glyph tables shows the picture the
// content writes for its byte, and no byte has two rows (the later would
// hide the earlier).
template <class Row, size_t N>
void expect_rows_agree_with_the_code_page(const Row (&rows)[N], const char* table) {
  std::set<int> seen;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(table) + " byte " + std::to_string(row.byte) + " (" + row.name + ")");
    EXPECT_TRUE(seen.insert(row.byte).second) << "a second row";
    ASSERT_NE(row.picture, nullptr);
    EXPECT_EQ(row.picture, cp437_to_utf8(std::string(1, static_cast<char>(row.byte))));
  }
}

TEST(Cp437, GlyphRowsShowTheirBytesPictures) {
  expect_rows_agree_with_the_code_page(zone_glyphs, "zone_glyphs");
  expect_rows_agree_with_the_code_page(mission_glyphs, "mission_glyphs");
}

TEST(Cp437, EveryPictureMapsBackToItsByte) {
  for (int b = 1; b < 256; ++b) {
    const char32_t c = cp437_picture(static_cast<unsigned char>(b));
    // 0 and 32 both look blank; a blank is always 32.
    EXPECT_EQ(cp437_byte(c), b == 0 ? 32 : b) << "byte " << b;
  }
}

TEST(Cp437, KnownPicturesAndStrangers) {
  struct Case { const char* utf8; int byte; };
  const Case cases[] = {
      {"☺", 1}, {"♦", 4}, {"♠", 6}, {"¶", 20}, {"▲", 30}, {"~", 126}, {"⌂", 127},
      {"Ç", 128}, {"░", 176}, {"│", 179}, {"╬", 206}, {"═", 205}, {"■", 254}, {"\u00a0", 255},
      {"€", -1}, {"✓", -1}, {"\t", -1}, {"\x1b", -1},
  };
  for (const auto& c : cases) {
    std::string out;
    int bad = 0;
    const bool ok = utf8_to_cp437(c.utf8, out, bad);
    if (c.byte < 0) {
      EXPECT_FALSE(ok) << c.utf8;
      EXPECT_EQ(bad, 1) << c.utf8;
    } else {
      ASSERT_TRUE(ok) << c.utf8;
      ASSERT_EQ(out.size(), 1u);
      EXPECT_EQ(static_cast<unsigned char>(out[0]), c.byte) << c.utf8;
    }
  }
}

TEST(Cp437, BadCharacterIsReportedByItsColumnNotItsByte) {
  std::string out;
  int bad = 0;
  // Three pictures of three UTF-8 bytes each, then the stranger.
  EXPECT_FALSE(utf8_to_cp437("═══€", out, bad));
  // Counting bytes would give 10 here, since the three pictures before the stranger fill nine.
  EXPECT_EQ(bad, 4);
  EXPECT_FALSE(utf8_to_cp437("ab\xC3", out, bad));  // cut-off sequence
  // A broken sequence counts as one character, so it stands third, after a and b.
  EXPECT_EQ(bad, 3);
  EXPECT_FALSE(utf8_to_cp437("a\xC0\xAF", out, bad));  // overlong "/"
  EXPECT_EQ(bad, 2);
}

TEST(Cp437, Utf8RoundTrip) {
  const std::string text = "╔═╗ ☺♦ ░▒▓ Ωµ";
  std::string bytes;
  int bad = 0;
  ASSERT_TRUE(utf8_to_cp437(text, bytes, bad));
  EXPECT_EQ(cp437_to_utf8(bytes), text);
}

TEST(Cp437, ControlsTerminalsActOn) {
  // 127 is in this list although it has a picture (⌂ above): having a picture does not make a byte
  // fit to send.
  for (int b : {0, 5, 7, 8, 9, 10, 12, 13, 14, 15, 27, 127})
    EXPECT_TRUE(cp437_is_terminal_control(static_cast<unsigned char>(b))) << b;
  for (int b : {1, 2, 3, 4, 6, 20, 30, 31, 32, 176, 254})
    EXPECT_FALSE(cp437_is_terminal_control(static_cast<unsigned char>(b))) << b;
}

}  // namespace
}  // namespace xybor::content
