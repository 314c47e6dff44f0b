// The world as shipped: it passes every rule, every zone is reachable, the
// keys open the world in their order, and the world map tells the truth.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/content/fixture.h"
#include "tests/harness/screen.h"
#include "tools/xybor_data/rules.h"

namespace xybor::content::testing {
namespace {

const Content& shipped() {
  static Content content;
  static bool loaded = false;
  if (!loaded) {
    Diags diags;
    load_and_check(XYBOR_CONTENT_DIR, content, diags);
    loaded = true;
  }
  return content;
}

TEST(Shipped, PassesTheCheck) {
  Content content;
  Diags diags;
  EXPECT_TRUE(load_and_check(XYBOR_CONTENT_DIR, content, diags)) << diags.text();
}

TEST(Shipped, EveryZoneIsReachableWithAllKeys) {
  const Reach all = reach(shipped().world, 20);
  for (int z = 1; z <= kZones; ++z) EXPECT_TRUE(all.zone[z]) << "zone " << z;
  EXPECT_TRUE(all.xybor_door);
}

TEST(Shipped, DrXyborsZoneStaysSealedUntilTheLastKey) {
  for (int keyquest = 0; keyquest < 20; keyquest += 2)
    EXPECT_FALSE(reach(shipped().world, keyquest).zone[kXyborZone]) << "with p_keyquest " << keyquest;
}

TEST(Shipped, EachKeyOpensNewGround) {
  int before = 0;
  for (int keyquest = 0; keyquest <= 20; keyquest += 2) {
    const Reach r = reach(shipped().world, keyquest);
    int zones = 0;
    for (int z = 1; z <= kZones; ++z) zones += r.zone[z];
    EXPECT_GT(zones, before) << "with p_keyquest " << keyquest;
    before = zones;
  }
}

// The CP437 byte a cell of a decoded screen shows (a blank for none).
char cell(const harness::Screen& screen, int row, int col) {
  if (row < 1 || row > screen.rows() || col < 1 || col > screen.cols()) return ' ';
  const int byte = harness::unicode_to_cp437(screen.cell(row, col).ch);
  return static_cast<char>(byte == 0 ? ' ' : byte);
}

TEST(Shipped, WorldMapAgreesWithTheZoneLayouts) {
  const Content& c = shipped();
  const Screen* map = nullptr;
  for (const auto& s : c.screens)
    if (s.name == "DRMAP.ANS") map = &s;
  ASSERT_NE(map, nullptr);
  // The map fits the 23 rows above the prompt, as a caller's terminal shows it.
  ASSERT_LE(std::count(map->bytes.begin(), map->bytes.end(), '\n'), 22);
  harness::Screen d;
  d.feed(map->bytes);
  // What the layouts say about the door of zone z at (row, col).
  auto door_mark = [&](int z, int row, int col, char door, char droid) {
    const unsigned char g = c.world.zones[z].at(row, col);
    if (g == '/') return door;
    if (g == '\\' && z != kXyborZone) return droid;
    return ' ';
  };
  for (int z = 1; z <= kZones; ++z) {
    const int x = (z - 1) / 10, y = (z - 1) % 10;
    const int row = 2 + 2 * y, col = 7 + 7 * x;
    char label[8];
    std::snprintf(label, sizeof label, "%3d", z);
    EXPECT_EQ(std::string({cell(d, row, col), cell(d, row, col + 1), cell(d, row, col + 2)}), label)
        << "zone " << z;
    EXPECT_EQ(d.cell(row, col + 2).fg, key_pc_colour(key_colour(z))) << "colour of zone " << z;
    if (x < 9) {
      EXPECT_EQ(cell(d, row, col + 4), door_mark(z, 9, 53, '\xC4', '\xCD')) << "right door of zone " << z;
      EXPECT_EQ(cell(d, row, col + 5), door_mark(z + 10, 9, 2, '\xC4', '\xCD')) << "left door of zone " << z + 10;
    }
    if (y < 9) {
      EXPECT_EQ(cell(d, row + 1, col + 1), door_mark(z, 15, 35, '\xB3', '\xBA')) << "bottom door of zone " << z;
      EXPECT_EQ(cell(d, row + 1, col + 2), door_mark(z + 1, 2, 35, '\xB3', '\xBA')) << "top door of zone " << z + 1;
    }
  }
  EXPECT_EQ(cell(d, 2, 6), '\xFE');   // the center, beside zone 1
  EXPECT_EQ(cell(d, 4, 34), '\xEA');  // Dr. Xybor, beside zone 42
}

}  // namespace
}  // namespace xybor::content::testing
