// Clearing parts of the game's 24-row screen and the current text colour.
// Every screen of the game goes through these so that the remembered colour
// (current_foreground, current_background) always matches what was last set.
#pragma once

// The colour last set by colormitem and colorback; both 0 at start. Colour
// codes inside texts change the attribute but not these two.
extern unsigned char current_foreground;
extern unsigned char current_background;

// Rows row..24: cursor to column 1, clear to the end of the line.
void clearscreen(int row);
// Cursor to (row, col), clear to the end of the line; the cursor stays there.
void clearset(int row, int col);
// Attribute = foreground + 16 x current_background.
void colormitem(int foreground);
// Attribute = current_foreground + 16 x background (8 or more blinks).
void colorback(int background);
// The kit's twelve colour words, in the kit's order: BK BL G C R M Y W BR GY B F.
void colornames();
// The input field: `width` light-shade cells from (row, col), the cursor
// back on its first cell, where the typed text goes.
void input_field(int row, int col, int width);
