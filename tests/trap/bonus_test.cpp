// The trap's bonus and the steps that spring it.
#include <gtest/gtest.h>

#include "trap/trap.h"

namespace {

TEST(TrapBonus, ScalesTheScoreByRank) {
  struct {
    long score;
    int rank;
    long bonus;
  } const cases[] = {
      {40, 3, 85},      // 5 + 40 x 2
      {40, 1, 5},       // rank 1: the base alone
      {0, 7, 5},
      {2999, 2, 3004},  // the best possible score
      {15, 0, 5},       // a rank below 1 counts as rank 1
  };
  for (const auto& c : cases)
    EXPECT_EQ(trap_bonus(c.score, c.rank), c.bonus) << c.score << " at rank " << c.rank;
}

TEST(TrapDue, SpringsOnTheEighteenthStepAtTheModesPairs) {
  struct {
    int traps, moves, battles, mode;
    bool due;
  } const cases[] = {
      {3, 18, 16, 2, true},  {2, 18, 11, 2, true},  {1, 18, 4, 2, true},
      {1, 18, 6, 1, true},   // the short game's one trap
      {3, 17, 16, 2, false}, {3, 19, 16, 2, false},  // only the 18th step
      {3, 18, 11, 2, false}, {2, 18, 16, 2, false},  // a pair of the other trap
      {1, 18, 6, 2, false},  {1, 18, 4, 1, false},   // the other mode's pair
      {0, 18, 4, 2, false},  {-1, 18, 4, 2, false},  // none left
      {3, 18, 16, 1, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(trap_due(c.traps, c.moves, c.battles, c.mode), c.due)
        << c.traps << " traps, step " << c.moves << ", " << c.battles << " battles, mode " << c.mode;
}

}  // namespace
