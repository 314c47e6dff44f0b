/*
 * Checks that gorec, which turns a row and column into a cell index, and gorow, which leaves the
 * row and column of an index in the shared frow and fcol, undo each other.
 */
#include <gtest/gtest.h>

#include "share/cells.h"

namespace {

// Rows and columns count from 1, the index from 0. Row 3, column 5 at width 54 gives (3 - 1) * 54
// + 5 - 1 = 112.
struct cell_case {
  int row, col, startrow, length, startcol;
  int index;
};

// Zone map (54 wide from row 1), center (30 wide), a map drawn lower and
// further right, and the corners of each.
const cell_case cases[] = {
    {3, 5, 1, 54, 0, 112},   {1, 1, 1, 54, 0, 0},    {1, 54, 1, 54, 0, 53},
    {2, 1, 1, 54, 0, 54},    {16, 54, 1, 54, 0, 863}, {4, 50, 1, 54, 0, 211},
    {1, 30, 1, 30, 0, 29},   {2, 1, 1, 30, 0, 30},    {16, 30, 1, 30, 0, 479},
    {5, 4, 5, 48, 3, 0},     {14, 51, 5, 48, 3, 479}, {6, 10, 5, 48, 3, 54},
};

TEST(Cells, GorecAndGorowAreInverse) {
  for (const cell_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " col " << c.col << " length " << c.length);
    EXPECT_EQ(gorec(c.row, c.col, c.startrow, c.length, c.startcol), c.index);
    // Length comes before startrow here, the reverse of gorec.
    gorow(c.index, c.length, c.startrow, c.startcol);
    EXPECT_EQ(frow, c.row);
    EXPECT_EQ(fcol, c.col);
  }
}

TEST(Cells, EveryZoneCellRoundTrips) {
  // 864 is 16 rows of 54.
  for (int i = 0; i < 864; ++i) {
    gorow(i, 54, 1, 0);
    ASSERT_EQ(gorec(frow, fcol, 1, 54, 0), i) << "cell " << i;
    ASSERT_GE(fcol, 1);
    ASSERT_LE(fcol, 54);
  }
}

TEST(Cells, IndexMinusOneIsLeftOfTheFirstCell) {
  gorow(-1, 54, 1, 0);
  EXPECT_EQ(frow, 1);
  EXPECT_EQ(fcol, 0);
}

}  // namespace
