// The standard prompts. Each clears its line from the given column before it
// prints and again after the answer (anykey/anykey2 use row 23).
#pragma once

// "Ready to continue? Y or Enter": waits for Y, y or Enter.
void yes(int row, int col);
// "(Y)es or (N)o? (or Enter for Yes)": 0 for N or n, 1 for Y, y or Enter;
// every other key is ignored.
int yesorno(int row, int col);
// "Continue? (Y)/N": 0 for N or n, 1 for any other key.
int yes_no(int row, int col);
// "Any Key..." at row 23, column 1, in white; anykey clears row 23 first,
// anykey2 leaves what is already there. Row 23 is cleared afterwards.
void anykey();
void anykey2();
// The page rule of text that runs on down the screen (a file shown without
// pauses, the rank table): "Any Key..." at row 23 while the text ends above
// it, else on the row below the text's last line, the screen scrolling for
// it when the text filled row 24. The text never lies under the prompt, and
// afterwards the cursor is where the text goes on.
void anykey_below();
// A text file shown from the top of a cleared screen in white, a screenful
// at a time, then "Any Key..." (the handbook, the center's files).
void showtext(const char* name);
