// The world as shipped: it passes every rule, every zone is reachable, the
// keys open the world in their order, and the world map tells the truth.
#include <gtest/gtest.h>

#include "tests/content/fixture.h"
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

// A decoded ANSI screen: the character and attribute of every cell.
struct Decoded {
  std::vector<std::string> glyphs;
  std::vector<std::vector<int>> attrs;
};

Decoded decode_ansi(const std::string& bytes) {
  Decoded d;
  d.glyphs.emplace_back();
  d.attrs.emplace_back();
  int attr = 7;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char b = bytes[i];
    if (b == '\x1b') {
      size_t end = i + 2;
      while (end < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[end]))) ++end;
      if (end < bytes.size() && bytes[end] == 'm') {
        static const int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        int fg = 7, bg = 0, bright = 0, blink = 0;
        std::stringstream params(bytes.substr(i + 2, end - i - 2));
        for (std::string p; std::getline(params, p, ';');) {
          const int n = std::atoi(p.c_str());
          if (n == 0) { fg = 7; bg = 0; bright = 0; blink = 0; }
          else if (n == 1) bright = 8;
          else if (n == 5) blink = 128;
          else if (n >= 30 && n <= 37) fg = kPc[n - 30];
          else if (n >= 40 && n <= 47) bg = kPc[n - 40];
        }
        attr = fg + bright + 16 * bg + blink;
      }
      i = end;
    } else if (b == '\r') {
    } else if (b == '\n') {
      d.glyphs.emplace_back();
      d.attrs.emplace_back();
    } else {
      d.glyphs.back() += b;
      d.attrs.back().push_back(attr);
    }
  }
  return d;
}

char cell(const Decoded& d, int row, int col) {
  if (row < 1 || row > static_cast<int>(d.glyphs.size())) return ' ';
  const std::string& line = d.glyphs[row - 1];
  return col >= 1 && col <= static_cast<int>(line.size()) ? line[col - 1] : ' ';
}

int attr(const Decoded& d, int row, int col) { return d.attrs.at(row - 1).at(col - 1); }

TEST(Shipped, WorldMapAgreesWithTheZoneLayouts) {
  const Content& c = shipped();
  const Screen* map = nullptr;
  for (const auto& s : c.screens)
    if (s.name == "DRMAP.ANS") map = &s;
  ASSERT_NE(map, nullptr);
  const Decoded d = decode_ansi(map->bytes);
  ASSERT_LE(d.glyphs.size(), 23u);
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
    EXPECT_EQ(d.glyphs.at(row - 1).substr(col - 1, 3), label) << "zone " << z;
    EXPECT_EQ(attr(d, row, col + 2) & 15, key_pc_colour(key_colour(z))) << "colour of zone " << z;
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
