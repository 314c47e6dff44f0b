// The status box beside the zone map: its frame at columns 55 to 78, the
// separators, and every label and value at its row, column, format and
// colour.
#include <gtest/gtest.h>

#include <string>

#include "tests/fixture/game_dir.h"
#include "tests/fixture/screen_text.h"
#include "tests/harness/pty_program.h"
#include "tests/fixture/world.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

const char* const kCaller = "Stella Status";

using game_fixture::cells;

TEST(StatusBox, EveryValueAtItsPlace) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  // The caller's zone must exist before the game starts, since the login goes straight to the map
  // with the box beside it.
  ASSERT_TRUE(world::write_zone(dir, 30, world::open_zone()));
  // The values differ from one another, so a value printed in another's place is noticed. 40000
  // lies below the 49000 needed to leave rank 7, which keeps a promotion from interrupting the
  // login.
  game_fixture::add_agent(dir, kCaller, "Stella",
                          {{"p_flag1a", "2"},
                           {"p_zone", "30"},
                           {"p_position", std::to_string(world::zone_cell(12, 20))},
                           {"p_rank", "7"},
                           {"p_exper", "40000"},
                           {"p_life", "123"},
                           {"p_maxlife", "456"},
                           {"p_lifecaps", "7"},
                           {"p_flag2c", "88"},
                           {"p_gleckles", "1234567"},
                           {"p_shares", "7654321"},
                           {"p_quota", "12"},
                           {"p_battle", "9"},
                           {"p_flag3a", "3"},
                           {"p_zapper", "1"},
                           // Refreshed today already, so the login keeps these values.
                           {"p_year", "1995"},
                           {"p_month", "10"},
                           {"p_day", "21"}});
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  const harness::Screen& s = game.screen();

  // The column is that of the text's first cell, leading blanks included. Each entry has one
  // colour, so a line in several colours is split: "[L]ife Capsules:" takes four entries.
  struct Shown {
    int row, col;
    const char* text;
    int fg;
  };
  const Shown shown[] = {
      {2, 56, "Rank:", 15},
      {2, 63, " 7", 14},
      {2, 66, "Stella", 15},
      {4, 56, "Life/Max:", 15},
      {4, 71, "123/456", 14},
      {5, 56, "[", 14},
      {5, 57, "L", 10},
      {5, 58, "]", 14},
      {5, 59, "ife Capsules:", 15},
      {5, 75, "  7", 14},
      {6, 56, "Wave Blasts:", 15},
      {6, 69, "       88", 14},
      {8, 56, "Gleckles:", 15},
      {8, 67, "    1234567", 14},
      {9, 56, "Shares:", 15},
      {9, 67, "    7654321", 14},
      {10, 56, "Experience:", 15},
      {10, 67, "      40000", 14},
      {12, 56, "Map/Danger:      30/30", 12},
      {13, 56, "Gleckle Quota:      12", 14},
      {14, 56, "Battles Remaining:   9", 14},
      {15, 56, "Challenges Remain:   3", 14},
  };
  for (const Shown& v : shown) {
    const int width = static_cast<int>(std::string(v.text).size());
    // Comparing the padding too checks the alignment: the Gleckles value is 11 cells from column
    // 67 and so ends at 77.
    EXPECT_EQ(cells(s, v.row, v.col, width), v.text) << "row " << v.row << "\n" << s.dump();
    for (int c = v.col; c < v.col + width; ++c) {
      // Blanks are passed over, because their foreground colour cannot be seen.
      if (s.cell(v.row, c).ch != U' ') {
        EXPECT_EQ(s.cell(v.row, c).fg, v.fg) << "\"" << v.text << "\" column " << c;
      }
    }
  }

  // The frame from column 55 to 78, rows 1 to 16, and the separators.
  for (int row : {1, 16}) {
    // The corners only have to be drawn, whatever their character; the separators below are
    // compared exactly.
    EXPECT_NE(s.cell(row, 55).ch, U' ') << "row " << row << "\n" << s.dump();
    EXPECT_NE(s.cell(row, 78).ch, U' ') << "row " << row;
  }
  // One cell beyond the right edge and one below the bottom must be blank, so a frame drawn too
  // wide or too tall fails.
  EXPECT_EQ(s.cell(1, 79).ch, U' ');
  EXPECT_EQ(s.cell(17, 55).ch, U' ');
  for (int row : {3, 7, 11}) {
    EXPECT_EQ(s.cell(row, 55).ch, U'├') << "row " << row << "\n" << s.dump();
    for (int col = 56; col <= 77; ++col) EXPECT_EQ(s.cell(row, col).ch, U'─') << "row " << row;
    EXPECT_EQ(s.cell(row, 78).ch, U'┤') << "row " << row;
  }
  // Every value but the rank ends just inside the frame.
  for (int row : {4, 5, 6, 8, 9, 10, 12, 13, 14, 15}) {
    EXPECT_NE(s.cell(row, 77).ch, U' ') << "row " << row;
    EXPECT_NE(s.cell(row, 78).ch, U' ') << "row " << row;
  }
}

}  // namespace
