/*
 * Runs sample glyph codes through zonecolor and checks the foreground colour of each group,
 * including the fallback of 1 for glyphs outside the named groups.
 */
#include <gtest/gtest.h>

#include "zone/grid.h"

namespace {

TEST(ZoneColours, GlyphsOfTheLayout) {
  struct Case {
    // Unsigned because codes such as 179 or 254 do not fit a signed char, and the braces below
    // would reject them as narrowing.
    unsigned char glyph;
    int foreground;
  };
  const Case cases[] = {
      {4, 14},   {'/', 14}, {'>', 14},                          // diamonds and doors
      {6, 2},                                                   // trees
      {30, 5},                                                  // mountains
      {' ', 15},                                                // free cells
      {'~', 9},                                                 // water
      {179, 10}, {191, 10}, {192, 10}, {196, 10}, {217, 10},    // walls
      {218, 10}, {222, 10}, {254, 10},
      {177, 1},  {'#', 1},  {20, 1},   {205, 1},                // everything else
  };
  for (const auto& c : cases)
    EXPECT_EQ(zonecolor(c.glyph), c.foreground) << "glyph " << int(c.glyph);
}

}  // namespace
