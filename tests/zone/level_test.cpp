#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "zone/level.h"

namespace {

// The droid levels as the world is designed: each level and the zones that
// carry it. Written level by level so that a zone moved into the wrong slot
// of the program's zone-ordered table shows up here.
const std::map<int, std::vector<int>> kZonesOfLevel = {
    {1, {1}},       {2, {2}},       {3, {12}},      {4, {11}},      {5, {21}},
    {6, {22, 31}},  {7, {23, 41}},  {8, {13, 51}},  {9, {3, 61}},   {10, {4, 71}},
    {11, {14, 72}}, {12, {24, 73}}, {13, {25, 83}}, {14, {26, 82}}, {15, {16, 81}},
    {16, {15, 91}}, {17, {5, 92}},  {18, {6, 93}},  {19, {7, 94}},  {20, {17}},
    {21, {27, 85}}, {22, {28, 84}}, {23, {29, 74}}, {24, {19, 75}}, {25, {18, 76}},
    {26, {8, 86}},  {27, {9, 96}},  {28, {10, 97}}, {29, {20, 87}}, {30, {30, 88}},
    {31, {40, 98}}, {32, {50, 99}}, {33, {49, 100}}, {34, {39, 90}}, {35, {38, 89}},
    {36, {37, 79}}, {37, {47, 80}}, {38, {48, 70}}, {39, {58, 60}}, {40, {57, 59}},
    {41, {56, 69}}, {42, {46, 68}}, {43, {36, 78}}, {44, {35, 77}}, {45, {34, 67}},
    {46, {44, 66}}, {47, {45, 65}}, {48, {55}},     {49, {54}},     {50, {53}},
    {51, {43, 52}}, {52, {42}},
};

TEST(ZoneLevel, EveryZoneHasTheLevelOfItsDesign) {
  std::map<int, int> expected;
  for (const auto& [level, zones] : kZonesOfLevel)
    for (int z : zones) expected[z] = level;
  for (int z = 1; z <= 100; ++z) {
    const auto it = expected.find(z);
    EXPECT_EQ(zone_level(z), it == expected.end() ? 0 : it->second) << "zone " << z;
  }
}

TEST(ZoneLevel, ZonesWithoutALevelOfTheirOwn) {
  for (int z : {32, 33, 62, 63, 64, 95}) EXPECT_EQ(zone_level(z), 0) << "zone " << z;
}

TEST(ZoneLevel, NumbersOutsideTheWorldHaveNoLevel) {
  for (int z : {-5, 0, 101, 1000}) EXPECT_EQ(zone_level(z), 0) << "zone " << z;
}

TEST(ZoneLevel, DoctorXyborsZoneIsTheHardest) {
  int hardest = 0;
  for (int z = 1; z <= 100; ++z)
    if (zone_level(z) > zone_level(hardest)) hardest = z;
  EXPECT_EQ(hardest, XYBOR_ZONE);
  EXPECT_EQ(zone_level(XYBOR_ZONE), 52);
}

}  // namespace
