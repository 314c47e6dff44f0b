/*
 * gorec and gorow undo each other for columns startcol + 1 to startcol + length.
 */
#include "share/cells.h"

int frow = 0;
int fcol = 0;

int gorec(int row, int col, int startrow, int length, int startcol) {
  return (row - startrow) * length + (col - startcol) - 1;
}

void gorow(int index, int length, int startrow, int startcol) {
  int n = index + 1;
  if (n <= length) {
    frow = startrow;
    fcol = n;
  } else {
    frow = n / length + startrow;
    fcol = n % length;
    // Index 19 at length 10 gives n = 20 and remainder 0: column 10, one row back.
    if (fcol == 0) {
      fcol = length;
      frow -= 1;
    }
  }
  fcol += startcol;
}
