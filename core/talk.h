// The numbered texts of the `talk` table. A text is shown by number at a
// screen row and column in one of three styles:
//   1 talk:  each line cleared from col to the end of the row, printed with one
//            trailing blank;
//   2 talk2: each line printed at (row, col), nothing cleared;
//   3 talk3: the lines run on as one paragraph from (row, col), one blank apart.
// Lines carry colour codes; at most 23 lines and 95 characters a line show.
#pragma once

#include "core/tables.h"
#include "platform/table/d4.h"

extern DATA4* talktable;
extern FIELD4* t_number;
extern FIELD4* t_talk;

// Lines 1..3 of the last text 40..49 shown in style 1, as printed.
extern char saytalk1[96];
extern char saytalk2[96];
extern char saytalk3[96];

// Opens `talk` (read-only and shared unless the mode says otherwise), binds
// the fields, selects tag t_number, top.
void opentalk(table_mode mode = TABLE_READ_ONLY);
void closetalk();
int talk(int number, int row, int col);
int talk2(int number, int row, int col);
int talk3(int number, int row, int col);
int talker(int number, int row, int col, int style);
