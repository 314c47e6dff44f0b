// Where the game shows its numbered texts, so that the checker can refuse a
// text that does not fit there: a line that runs past column 80 wraps onto
// the next row, where nothing clears it.
//
// Most texts stand at column 1 in the first style (the line cleared from its
// column, one blank appended). The others are listed with the column the
// game prints them at (the rightmost where it prints one at several) and
// their style; a run-on paragraph (the third style) also names its row,
// since it may flow on to the screen's last row but not beyond. A text
// shown inside a frame (the battle's arena) names the frame's last inside
// column.
#pragma once

#include "tools/xybor_data/diag.h"
#include "tools/xybor_data/talk.h"

namespace xybor::content {

struct TextPlace {
  int column = 1;
  int style = 1;
  int row = 0;         // the first row; style 3 only
  int last_col = 80;   // the last column it may take (inside a frame: less)
};

// The place of text `number`.
TextPlace text_place(int number);

// The columns a line of `visible` characters takes from `column` in a style
// that clears and appends a blank (1) or prints as it stands (2).
int line_end_column(int visible, const TextPlace& place);

// Screen characters of a CP437 line: every byte outside the colour codes.
int visible_width(const std::string& line);

// Every text, at its place: no line past column 80, no paragraph past the
// screen's last cell.
void check_text_places(const TalkSet& talk, Diags& diags);

}  // namespace xybor::content
