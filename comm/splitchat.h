// The sysop's split-screen chat: the caller types in the top window (rows
// 1 to 11), the sysop at the local keyboard in the bottom one (rows 13 to
// 23), each with its own colour, cursor and word wrap; row 12 is the
// divider. A caller whose terminal has neither ANSI nor AVATAR gets the
// kit's line chat instead. It says on screen that it does not page the
// sysop.
#pragma once

// Window 0 is the top (the caller's), 1 the bottom (the sysop's).
extern unsigned char window_colour[2];
extern unsigned char top_line[2];
extern unsigned char bottom_line[2];
extern unsigned char scroll_distance;
extern unsigned char shell_window_title;
extern unsigned char shell_window_boarder;
extern unsigned char shell_window_text;
extern unsigned char cursor_window;
extern char current_word[2][81];
extern int word_length[2];
extern int cursor_col[2];
extern int cursor_line[2];

// Runs the chat until Escape from either side.
void fullscreen_chat();
// The cursor of the current window to the start of its next line,
// scrolling the window up when it is full.
void chat_new_line();
// The kit's shell hooks while the chat runs.
void display_shell_window();
void remove_shell_window();
