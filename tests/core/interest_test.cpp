#include <gtest/gtest.h>

#include "core/player.h"

namespace {

TEST(BankInterest, FifteenPerCentCutWithTheRateJustBelow) {
  struct balance {
    long shares, interest;
  };
  // A multiple of 20 earns one gleckle less than an exact 15 per cent.
  const balance balances[] = {{1000, 149}, {999, 149},  {7, 1},     {20, 2},
                              {21, 3},     {40, 5},     {6, 0},     {1, 0},
                              {0, 0},      {-500, 0},   {100000, 14999},
                              {2147483647L, 322122547}};
  for (const balance& b : balances) EXPECT_EQ(bank_interest(b.shares), b.interest) << b.shares;
}

}  // namespace
