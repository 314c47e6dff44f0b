#include <gtest/gtest.h>

#include "core/loop.h"
#include "core/player.h"
#include "tests/core/area_rows.h"

namespace {

struct hint_case {
  int module, life, moves, battles, mode, text;
};

const hint_case cases[] = {
    // The center: low life, and otherwise, whatever the step count.
    {MODULE_CENTER, 1, 0, 20, 2, 103},
    {MODULE_CENTER, 2, 0, 20, 2, 102},
    {MODULE_CENTER, 10, 6, 10, 1, 102},
    // The zone map, long game: battles left as counted in the long game.
    {MODULE_ZONE, 10, 6, 20, 2, 104},
    {MODULE_ZONE, 10, 12, 20, 2, 105},
    {MODULE_ZONE, 10, 3, 19, 2, 82},
    {MODULE_ZONE, 10, 7, 17, 2, 113},
    {MODULE_ZONE, 10, 12, 10, 2, 112},
    // The short game matches its own battle counts...
    {MODULE_ZONE, 10, 6, 10, 1, 104},
    {MODULE_ZONE, 10, 2, 3, 1, 120},
    {MODULE_ZONE, 10, 8, 3, 1, 121},
    {MODULE_ZONE, 10, 6, 2, 1, 111},
    // ...and not the long game's.
    {MODULE_ZONE, 10, 6, 20, 1, 0},
    {MODULE_ZONE, 10, 2, 12, 1, 0},
    // The first matching row wins: 7 moves with 12 battles (long) is 119.
    {MODULE_ZONE, 10, 7, 12, 2, 119},
    {MODULE_ZONE, 10, 15, 12, 2, 108},
    // No hint between the rows of the table or elsewhere.
    {MODULE_ZONE, 10, 5, 20, 2, 0},
    {MODULE_ZONE, 10, 0, 20, 2, 0},
    {MODULE_MISSION, 1, 6, 20, 2, 0},
    {MODULE_BATTLE, 1, 6, 20, 2, 0},
};

TEST(BeginnerHints, TextByModuleStepsAndBattlesLeft) {
  register_area_rows();
  for (const hint_case& c : cases)
    EXPECT_EQ(hint_text(c.module, c.life, c.moves, c.battles, c.mode), c.text)
        << "module " << c.module << " life " << c.life << " moves " << c.moves << " battles "
        << c.battles << " mode " << c.mode;
}

}  // namespace
