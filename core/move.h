// Moving the agent one cell on the current map. The area owns what a cell
// means (its step check and cell redraw); this module owns the position,
// the repeat rule of a blocked direction and the glyph strings.
#pragma once

// Position (1-based screen row and column) now and before the current step.
extern int crow, ccol, prow, pcol;
// Direction of the last step tried; 0 after an allowed step.
extern int hitwall;
// 1 after ouch() on a mission map: the next step leaves the red agent drawn.
extern int gotcha;
// The cell index the current operation works on.
extern int m_num;
extern double c_gorec, p_gorec;

// Map parameters, set by each area's set-up.
extern int length, startrow, startcol;

// One-character glyph strings compared with map cells; set by setglyphs().
extern char zero[2], space[2], door[2], person[2], diamond[2], heart[2];
extern char aa[2], bb[2], cc[2], dd[2], ee[2], ff[2], gg[2], hh[2], ii[2],
    jj[2], kk[2];
void setglyphs();

// Direction numbers follow the keypad: 8 north, 2 south, 4 west, 6 east,
// 7 north-west, 9 north-east, 1 south-west, 3 south-east, 5 no move.
void north();
void south(int direction);  // 1, 2 or 3
void east();
void west();
void northwest();
void northeast();
void move(int direction);

// The movement instructions (text 162 in style 2) at row 9, column col: the
// introduction of a new agent and the center's lobby show them.
void movement(int col);

// The agent's glyph in light cyan at (crow, ccol) (text 196, or 197 invisible).
void blueguy();
void ouch();
void ouchguy();
void clearouch();
