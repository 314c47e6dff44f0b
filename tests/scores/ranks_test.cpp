/*
 * Calls the scores' calculations and label lookup directly, with no game directory or terminal.
 * Tables of worked cases fix the results of calcamt, rank_threshold and module_label, and a sweep
 * over the ranks checks that the threshold keeps rising. The tests share no data, but the label
 * test has to register the area rows before it looks anything up.
 */
#include <gtest/gtest.h>

#include <string>

#include "scores/rankings.h"
#include "scores/ranks.h"
#include "tests/core/area_rows.h"

namespace {

// The amount is base + step x (level - 1): level 10 gives 100 + 25 x 9 = 325. A level below one
// counts as one; without that, level 0 would give 75.
TEST(Calcamt, ScalesByLevelAboveOne) {
  struct Case {
    long base, step;
    int level;
    long amount;
  };
  const Case cases[] = {
      {100, 25, 1, 100}, {100, 25, 2, 125}, {100, 25, 10, 325},  // the night's lodging
      {50, 25, 1, 50},   {50, 25, 4, 125},  {50, 25, 10, 275},   // the zapped penalty
      {5, 40, 3, 85},                                            // a trap bonus
      {100, 25, 0, 100}, {100, 25, -3, 100},                     // no level: the base
  };
  for (const auto& c : cases)
    EXPECT_EQ(calcamt(c.base, c.step, c.level), c.amount)
        << c.base << "+" << c.step << "x(" << c.level << "-1)";
}

// From rank 2 on the cases follow 1000 x rank x rank, so rank 3 needs 9000. Ranks 0 and 1 need
// 2000, more than the formula would give.
TEST(RankThreshold, ExperienceNeededToLeaveARank) {
  struct Case {
    int rank;
    long experience;
  };
  const Case cases[] = {
      {1, 2000}, {2, 4000}, {3, 9000}, {10, 100000}, {50, 2500000}, {181, 32761000},
      // Past 181 the threshold keeps growing instead of wrapping around.
      {182, 33124000}, {300, 90000000},
      {0, 2000},
  };
  for (const auto& c : cases) EXPECT_EQ(rank_threshold(c.rank), c.experience) << "rank " << c.rank;
}

// The rise must be strict: with two equal thresholds, the experience that ends one rank would end
// the next as well.
TEST(RankThreshold, RisesWithEveryRank) {
  for (int r = 1; r < 1000; ++r) EXPECT_LT(rank_threshold(r), rank_threshold(r + 1)) << "rank " << r;
}

// The labels are the areas' module rows.
TEST(RadarLabels, ByModule) {
  register_area_rows();
  const std::pair<int, std::string> cases[] = {
      {1, "Center"},   {2, "Zone"},      {3, "Mission"},        {4, "Battle"},
      {5, "Xybor's Droid"}, {6, "Lab"},  {9, "Key Quest"},      {10, "Challenge"},
      {0, ""},         {7, ""},          {8, ""},               {11, ""}, {-1, ""},
  };
  // Numbers without a row, whether in the gap at 7 and 8 or outside the range, must give an empty
  // label.
  for (const auto& [module, label] : cases) EXPECT_EQ(module_label(module), label) << module;
}

}  // namespace
