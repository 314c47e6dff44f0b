// Conversion between a map cell index and a screen row and column. Cell i of
// a map `length` cells wide whose first cell lies at (startrow, startcol + 1)
// is drawn at row startrow + i / length, column startcol + i % length + 1.
#pragma once

// Set by the last gorow.
extern int frow;
extern int fcol;

int gorec(int row, int col, int startrow, int length, int startcol);
// Sets frow and fcol; index is never below -1.
void gorow(int index, int length, int startrow, int startcol);
