// The battle's rules as the turn applies them: what the droid level gives a
// droid, the waves a key fires, the damage rule along a row and a column,
// the collision, the opponent's bounce and aim, the earnings and the
// defeat's arithmetic.
#include <gtest/gtest.h>

#include "battle/rules.h"

namespace {

using namespace battle_rules;

struct droid_case {
  int level;
  bool door;
  int base, body, weapon, volley, interval;
};

TEST(DroidByLevel, LifeArmourWeaponAndVolley) {
  const droid_case cases[] = {
      {1, false, 1, 1, 1, 1, 4},    {7, false, 31, 1, 1, 1, 4},  {8, false, 6, 2, 2, 2, 3},
      {14, false, 36, 2, 2, 2, 3},  {15, false, 11, 3, 3, 3, 2}, {21, false, 41, 3, 3, 3, 2},
      {22, false, 16, 4, 4, 4, 1},  {35, false, 51, 5, 5, 5, 1}, {36, false, 26, 6, 6, 6, 1},
      {42, false, 56, 6, 6, 6, 1},  {43, false, 31, 7, 7, 7, 1}, {44, false, 41, 7, 7, 7, 1},
      {49, false, 66, 7, 7, 7, 1},  {50, false, 66, 7, 8, 8, 1}, {51, false, 66, 7, 9, 9, 1},
      {52, false, 66, 7, 10, 10, 1}, {52, true, 95, 8, 15, 11, 1},
  };
  for (const droid_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "level " << c.level << (c.door ? " at the door" : ""));
    EXPECT_EQ(droid_base_life(c.level, c.door), c.base);
    EXPECT_EQ(droid_body_level(c.level, c.door), c.body);
    EXPECT_EQ(droid_weapon(c.level, c.door), c.weapon);
    EXPECT_EQ(volley_size(c.level, c.door), c.volley);
    EXPECT_EQ(volley_interval(c.level, false, 5), c.interval);
  }
}

TEST(DroidByLevel, LifeDiceAndHeadAndCore) {
  // randnum(5) gives 1 to 5: base + 1 .. base + 4, and the base itself on 5.
  EXPECT_EQ(droid_life(1, 1), 2);
  EXPECT_EQ(droid_life(1, 4), 5);
  EXPECT_EQ(droid_life(1, 5), 1);
  EXPECT_EQ(droid_life(95, 4), 99);
  int levels[9];
  droid_cells(2, 8, levels);  // level 8: cyan body, grey head and core
  EXPECT_EQ(level_colour(levels[0]), 3);
  EXPECT_EQ(level_colour(levels[1]), 7);
  EXPECT_EQ(level_colour(levels[4]), 7);
  droid_cells(7, 52, levels);  // level 52: all nine at level 7
  for (int level : levels) EXPECT_EQ(level, 7);
  droid_cells(8, 52, levels);  // the door's droid: all nine at level 8
  for (int level : levels) EXPECT_EQ(level_colour(level), 9);
  droid_cells(1, 3, levels);  // a level 1 body has no weaker head
  for (int level : levels) EXPECT_EQ(level, 1);
}

TEST(Volleys, ChallengeIntervalFollowsTheChallengersRank) {
  EXPECT_EQ(volley_interval(52, true, 1), 4);
  EXPECT_EQ(volley_interval(1, true, 2), 1);
}

TEST(AgentFire, WavesPerKeyByZapperStrength) {
  struct { int strength; long waves; int fired; } cases[] = {
      {3, 2, 2},     {3, 100, 3},  {1, 100, 1},   {10, 100, 10}, {12, 100, 10}, {14, 100, 10},
      {15, 100, 15}, {16, 100, 10}, {0, 100, 1},  {-2, 100, 1},  {15, 7, 7},    {5, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(waves_per_key(c.strength, c.waves), c.fired) << "strength " << c.strength << ", waves " << c.waves;
}

TEST(Damage, AlongARow) {
  figure f{{3, 3, 3, 3, 3, 3, 3, 3, 3}};
  // A shot from the east (moving west, step -1) lands on cell 5 first.
  EXPECT_EQ(hit_cell(f, 5, -1), 0);
  EXPECT_EQ(hit_cell(f, 5, -1), 0);
  EXPECT_EQ(f.level[5], 1);
  EXPECT_EQ(level_colour(f.level[5]), 7);  // grey
  EXPECT_EQ(hit_cell(f, 5, -1), 1);        // destroyed: one life point
  EXPECT_EQ(f.level[5], 0);
  EXPECT_EQ(hit_cell(f, 5, -1), 0);  // passes on and lowers the next cell
  EXPECT_EQ(f.level[4], 2);
  EXPECT_EQ(f.level[3], 3);
}

TEST(Damage, DownAColumn) {
  figure f{{0, 3, 3, 0, 3, 3, 2, 3, 3}};
  // Moving south (+3) into cell 0: 0 and 3 destroyed, so cell 6 is lowered.
  EXPECT_EQ(hit_cell(f, 0, 3), 0);
  EXPECT_EQ(f.level[6], 1);
  EXPECT_EQ(hit_cell(f, 0, 3), 1);  // cell 6 shot through
  EXPECT_EQ(f.level[6], 0);
  for (int shot = 0; shot < 3; ++shot) EXPECT_EQ(hit_cell(f, 0, 3), 1);  // every further shot costs a point
  EXPECT_EQ(f.level[1], 3);  // nothing outside the column changed
}

TEST(Damage, NextCellIntactTakesTheHit) {
  figure f{{3, 3, 0, 3, 3, 3, 3, 3, 3}};
  EXPECT_EQ(hit_cell(f, 2, -1), 0);
  EXPECT_EQ(f.level[1], 2);
  EXPECT_EQ(f.level[0], 3);
}

TEST(Damage, ACellPastTheRowCountsAsDestroyed) {
  // Overlapping figures: an eastward shot whose first cell is the core.
  figure f{{3, 3, 3, 3, 0, 0, 3, 3, 3}};
  EXPECT_EQ(hit_cell(f, 4, 1), 1);
  EXPECT_EQ(f.level[6], 3);  // the next row is not on the shot's line
}

TEST(Collision, WithinFourRowsAndColumns) {
  EXPECT_TRUE(collides(10, 20, 14, 24));
  EXPECT_TRUE(collides(14, 24, 10, 20));
  EXPECT_FALSE(collides(10, 20, 15, 20));
  EXPECT_FALSE(collides(10, 20, 10, 25));
  EXPECT_TRUE(collides(2, 3, 2, 3));
}

TEST(DroidMovement, BouncesOffTheFrame) {
  struct { int row, col, dir; int row2, col2, dir2; } cases[] = {
      {10, 2, 4, 10, 3, 2},   // past the left edge
      {10, 51, 2, 10, 50, 4},  // past the right edge
      {2, 10, 3, 3, 10, 1},    // past the top
      {18, 10, 1, 17, 10, 3},  // past the bottom
      {18, 51, 5, 17, 50, 3},  // a corner: both bounces, the row's last
      {10, 10, 6, 9, 9, 6},    // an open step
  };
  for (const auto& c : cases) {
    int row = c.row, col = c.col, dir = c.dir;
    droid_step(&row, &col, &dir);
    EXPECT_EQ(row, c.row2) << c.row << "," << c.col << " dir " << c.dir;
    EXPECT_EQ(col, c.col2) << c.row << "," << c.col << " dir " << c.dir;
    EXPECT_EQ(dir, c.dir2) << c.row << "," << c.col << " dir " << c.dir;
  }
}

TEST(DroidFire, AimsAlongItsMiddleRowOrRightColumn) {
  EXPECT_EQ(droid_aim(10, 45, 2, 3), 3);   // agent to the east
  EXPECT_EQ(droid_aim(10, 3, 2, 45), 7);   // to the west
  EXPECT_EQ(droid_aim(2, 10, 10, 10), 9);  // above
  EXPECT_EQ(droid_aim(14, 10, 10, 10), 1);  // below
  EXPECT_EQ(droid_aim(11, 10, 10, 10), 3);  // overlapping: east
}

TEST(Fire, StartCellsAndTheRing) {
  int row = 0, col = 0;
  start_offset(7, &row, &col);
  EXPECT_EQ(row * 10 + col, 10);
  start_offset(3, &row, &col);
  EXPECT_EQ(row * 10 + col, 12);
  start_offset(9, &row, &col);
  EXPECT_EQ(row * 10 + col, 2);
  start_offset(1, &row, &col);
  EXPECT_EQ(row * 10 + col, 22);
  EXPECT_TRUE(on_ring(11, 2));  // firing west from column 2 goes nowhere
  EXPECT_TRUE(on_ring(20, 30));
  EXPECT_FALSE(on_ring(19, 52));
  EXPECT_EQ(shot_glyph(5), 240);
  EXPECT_EQ(shot_glyph(15), 'O');
  EXPECT_EQ(shot_glyph(11), 0);
}

TEST(Earnings, RangeAtLevelOne) {
  EXPECT_EQ(earned_gleckles(1, 1, 1), 256);
  EXPECT_EQ(earned_gleckles(1, 1, 15), 270);
  EXPECT_EQ(earned_experience(1, 1, 1, false), 248);
  EXPECT_EQ(earned_experience(1, 1, 15, false), 262);
  EXPECT_EQ(earned_experience(1, 1, 1, true), 298);
}

TEST(Earnings, ArmourAndTierRaiseThem) {
  // Level 22, body 4: 300 + 660 + 150 + 600 (calcamt 75, 25, 22) + r.
  EXPECT_EQ(earned_gleckles(22, 4, 1), 1 + 300 + 660 + 150 + 600);
  EXPECT_EQ(earned_experience(22, 4, 1, false), 1 + 70 + 150 + 1320 + 92 + 595);
  EXPECT_EQ(earnings_tier(50), 33);
  EXPECT_EQ(earnings_tier(52), 37);
}

TEST(Defeat, HalfTheMoneyRoundedDown) {
  EXPECT_EQ(defeat_gleckles(101), 50);
  EXPECT_EQ(defeat_gleckles(1), 0);
  EXPECT_EQ(defeat_gleckles(2000000000), 1000000000);
}

TEST(Poses, ByKeyAndFrame) {
  unsigned char cells[9];
  ASSERT_TRUE(pose(4, 1, cells));
  EXPECT_EQ(cells[0], 92);
  ASSERT_TRUE(pose(1, 2, cells));  // firing poses are the same in both frames
  EXPECT_EQ(cells[8], 42);
  ASSERT_TRUE(pose(2, 2, cells));
  EXPECT_EQ(cells[0], 92);
  EXPECT_FALSE(pose(0, 1, cells));
}

}  // namespace
