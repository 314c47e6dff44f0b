// The key quests' rules: what a locked droid door shows and starts, where a
// quest's items lie, and the hiding of the items in the zone grid.
#include <gtest/gtest.h>

#include <vector>

#include "share/seams.h"
#include "zone/grid.h"
#include "zone/keys.h"

namespace {

struct DoorCase {
  int key, keyquest;
  bool opens;
  int first, second, after;  // texts at rows 17 and 19, p_keyquest after
};

TEST(KeyDoors, LockedDoorsShowTheirTextsAndStartTheNextQuest) {
  const DoorCase cases[] = {
      // A new agent: a red door starts the red quest, a light green one
      // only says which keys are missing.
      {1, 0, false, 292, 0, 1},
      {3, 0, false, 293, 295, 0},
      // The red quest runs: its door says so again, later doors are locked.
      {1, 1, false, 292, 0, 1},
      {3, 1, false, 293, 295, 1},
      // The red key owned: red doors open, light green starts its quest.
      {1, 2, true, 0, 0, 2},
      {3, 2, false, 293, 294, 3},
      // The light green quest runs: only its door's first text.
      {3, 3, false, 293, 0, 3},
      {5, 3, false, 296, 298, 3},
      {5, 4, false, 296, 297, 5},
      {17, 16, false, 314, 315, 17},
      {19, 17, false, 317, 319, 17},
      {19, 18, false, 317, 318, 19},
      {19, 19, false, 317, 0, 19},
      // Every key owned: every door opens.
      {19, 20, true, 0, 0, 20},
      {1, 20, true, 0, 0, 20},
  };
  for (const DoorCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "key " << c.key << ", p_keyquest " << c.keyquest);
    EXPECT_EQ(key_door_opens(c.key, c.keyquest), c.opens);
    if (c.opens) continue;
    const key_door_answer a = key_door(c.key, c.keyquest);
    EXPECT_EQ(a.first_text, c.first);
    EXPECT_EQ(a.second_text, c.second);
    EXPECT_EQ(a.keyquest, c.after);
  }
}

TEST(KeyQuestZones, ItemsLieOnlyInTheRunningQuestsZone) {
  const int zones[] = {21, 3, 14, 6, 18, 20, 40, 58, 34, 98};
  for (int k = 1; k <= 19; k += 2) {
    const int zone = zones[(k - 1) / 2];
    EXPECT_TRUE(keyquest_here(zone, k)) << "key " << k;
    // The key owned, or the quest before it: nothing hidden there.
    EXPECT_FALSE(keyquest_here(zone, k + 1)) << "key " << k;
    EXPECT_FALSE(keyquest_here(zone, k - 1)) << "key " << k;
    // Another quest zone while this quest runs.
    EXPECT_FALSE(keyquest_here(zones[(k + 1) / 2 % 10], k)) << "key " << k;
  }
  EXPECT_FALSE(keyquest_here(42, 19));
  EXPECT_FALSE(keyquest_here(98, 21));
}

// The generator returns the values in turn, over and over.
std::vector<int> g_values;
size_t g_next = 0;
void no_seed(unsigned) {}
int scripted() { return g_values[g_next++ % g_values.size()]; }
const random_source kScripted{no_seed, scripted};

class Hiding : public ::testing::Test {
 protected:
  void SetUp() override {
    for (zonecell& c : zone) c = zonecell{{'\xB2', '\0'}, 1, 0};
    set_random_source(&kScripted);
    g_next = 0;
  }
  void TearDown() override { set_random_source(nullptr); }
  static void open_cell(int row, int col) { zone[zone_cell(row, col)] = zonecell{{' ', '\0'}, 15, 0}; }
  static std::vector<int> items() {
    std::vector<int> at;
    for (int i = 0; i < ZONE_GRID; ++i)
      if (zone[i].glyph[0] == KEYQUEST_GLYPH) at.push_back(i);
    return at;
  }
};

TEST_F(Hiding, ElevenItemsOnFreeCellsDrawnBlack) {
  for (int col = 2; col <= 53; ++col) open_cell(5, col);
  // Draws land on a wall, on free cells (one twice), and on column 53.
  g_values = {0};
  for (int col = 2; col <= 13; ++col) g_values.push_back(zone_cell(5, col));
  g_values.insert(g_values.begin() + 3, zone_cell(5, 3));
  g_values.insert(g_values.begin() + 1, zone_cell(5, 53));
  setkey();
  const std::vector<int> at = items();
  ASSERT_EQ(at.size(), 11u);
  for (int i : at) {
    EXPECT_EQ(zone_cell_row(i), 5);
    EXPECT_LT(zone_cell_col(i), 53);
    EXPECT_EQ(zone[i].foreground, 0);
  }
  EXPECT_EQ(at.front(), zone_cell(5, 2));
  EXPECT_EQ(at.back(), zone_cell(5, 12));
}

TEST_F(Hiding, AGeneratorThatDrawsOnlyWallsStillEnds) {
  for (int col = 10; col <= 20; ++col) open_cell(7, col);
  g_values = {0};  // always the corner of the frame
  setkey();
  EXPECT_EQ(items().size(), 11u);
}

TEST_F(Hiding, AZoneWithLessRoomGetsWhatFits) {
  for (int col = 2; col <= 5; ++col) open_cell(3, col);
  open_cell(3, 53);  // columns 53 and 54 never hide an item
  g_values = {zone_cell(3, 2), zone_cell(3, 53), 0};
  setkey();
  const std::vector<int> at = items();
  EXPECT_EQ(at.size(), 4u);
  EXPECT_EQ(zone[zone_cell(3, 53)].glyph[0], ' ');
}

}  // namespace
