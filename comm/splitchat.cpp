// The sysop's split-screen chat. Keys of both sides come through the kit's
// one queue; od_control.last_input says whose each key is, and the cursor
// follows it from window to window.
#include "comm/splitchat.h"

#include "core/talk.h"
#include "platform/door/od.h"
#include "share/prompt.h"
#include "share/screen.h"
#include "share/typed.h"

// Index 0 is the top window and 1 the bottom; place_cursor() sets the colour with the cursor,
// because both windows share the kit's one cursor and attribute.
unsigned char window_colour[2] = {0x0B, 0x0C};
unsigned char top_line[2] = {1, 13};
unsigned char bottom_line[2] = {11, 23};
unsigned char scroll_distance = 2;
unsigned char shell_window_title = 0x1A;
unsigned char shell_window_boarder = 0x1F;
unsigned char shell_window_text = 0x1B;
unsigned char cursor_window = 0;
// The word being typed in each window, kept so that put_key() can reprint it on the next line. It
// has no terminating zero; word_length says how much of it counts.
char current_word[2][81] = {};
int word_length[2] = {0, 0};
// The column the next character goes to, 1 to 79; 79 means that the 78 text columns are full and
// the next key wraps.
int cursor_col[2] = {1, 1};
int cursor_line[2] = {1, 13};

namespace {

constexpr int kEscape = 27;
// Text runs in columns 1 to 78; a key at column 79 wraps first.
constexpr int kWrapColumn = 79;

int old_chat_key = 0;
void* shell_window = nullptr;
const char* before_shell_text = nullptr;
const char* after_shell_text = nullptr;

void place_cursor(int w) {
  od_set_cursor(cursor_line[w], cursor_col[w]);
  od_set_attrib(window_colour[w]);
}

void put_key(int w, int key) {
  if (cursor_col[w] == kWrapColumn) {
    // With a word of 5 letters the cursor goes back to column 74, columns 74 to 78 are erased and
    // the word is reprinted in columns 1 to 5 of the next line. A word of 78 letters began in
    // column 1, so moving it would gain no room.
    if (word_length[w] >= 1 && word_length[w] <= kWrapColumn - 2) {
      // The word moves whole to the next line.
      od_set_cursor(cursor_line[w], cursor_col[w] - word_length[w]);
      od_clr_line();
      chat_new_line();
      od_disp(current_word[w], word_length[w], true);
      cursor_col[w] += word_length[w];
    } else {
      // A word as wide as the window is broken.
      chat_new_line();
      word_length[w] = 0;
    }
  }
  if (word_length[w] < static_cast<int>(sizeof current_word[w]) - 1)
    current_word[w][word_length[w]++] = static_cast<char>(key);
  cursor_col[w] += 1;
  od_putch(key);
}

void handle_key(int key) {
  int w = cursor_window;
  switch (key) {
    case '\r':
    case '\n':
      word_length[w] = 0;
      chat_new_line();
      return;
    case '\b':
    case 127:  // many terminals send DEL for their backspace key
      // Backspace stops at column 1; it does not go back to the line above.
      if (cursor_col[w] > 1) {
        cursor_col[w] -= 1;
        if (word_length[w] > 0) word_length[w] -= 1;
        od_disp_str("\b \b");
      }
      return;
    case ' ':
      word_length[w] = 0;
      // A space at the wrap column becomes the line break itself, so the next line does not begin
      // with a blank.
      if (cursor_col[w] == kWrapColumn) {
        chat_new_line();
      } else {
        cursor_col[w] += 1;
        od_putch(' ');
      }
      return;
    default:
      // Other control codes and the kit's function keys are not text.
      if (key > 32 && key <= 255) put_key(w, key);
      return;
  }
}

// Row 12 lies between the rows of the two windows, so neither one's scrolling moves it.
void show_names() {
  char caller[36], sysop[40];
  typed_copy(caller, od_control.user_name, 35);
  typed_copy(sysop, od_control.sysop_name, 39);
  clearset(12, 1);
  od_printf(" `b r`Top: `b y`");
  show_typed_in("`b y`%s", caller);
  od_printf("          `b bl`Escape to Exit          `b g`Bottom: `b y`");
  show_typed_in("`b y`%s   ", sysop);
}

}  // namespace

void chat_new_line() {
  int w = cursor_window;
  if (cursor_line[w] == bottom_line[w]) {
    // At distance 2 the text on row 11 moves to row 9 and the cursor goes to row 10, which leaves
    // row 11 free for one more line before the next scroll.
    od_scroll(1, top_line[w], kWrapColumn, bottom_line[w], scroll_distance, OD_SCROLL_NORMAL);
    cursor_line[w] -= scroll_distance - 1;
  } else {
    cursor_line[w] += 1;
  }
  cursor_col[w] = 1;
  place_cursor(w);
}

void display_shell_window() {
  shell_window = od_window_create(17, 9, 63, 15, "DOS Shell", shell_window_boarder, shell_window_title,
                                  shell_window_text, 0);
  if (shell_window == nullptr) return;
  od_set_attrib(shell_window_text);
  talk2(275, 11, 26);
  talk2(276, 13, 21);
}

void remove_shell_window() {
  if (shell_window != nullptr) od_window_remove(shell_window);
  shell_window = nullptr;
  place_cursor(cursor_window);
}

void fullscreen_chat() {
  cursor_window = 0;
  // These globals keep their values from an earlier chat, so both windows are set back to their
  // first row and column.
  for (int w = 0; w < 2; ++w) {
    word_length[w] = 0;
    cursor_col[w] = 1;
    cursor_line[w] = top_line[w];
  }
  if (!od_control.user_ansi && !od_control.user_avatar) {
    od_chat();
    od_control.chat_active = false;
    return;
  }
  od_control.before_shell_hook = display_shell_window;
  od_control.after_shell_hook = remove_shell_window;
  before_shell_text = od_control.before_shell_message;
  after_shell_text = od_control.after_shell_message;
  // The kit's shell messages are off while the hooks draw a window instead; the saved pointers are
  // put back after the loop.
  od_control.before_shell_message = nullptr;
  od_control.after_shell_message = nullptr;
  old_chat_key = od_control.chat_hot_key;
  // With the hot key off, the sysop cannot start the kit's own chat inside this one.
  od_control.chat_hot_key = 0;

  od_set_attrib(window_colour[0]);
  clearscreen(1);
  clearset(12, 1);
  od_printf(" `b g`THIS FUNCTION DOES NOT PAGE THE SYSOP!");
  anykey();
  od_set_attrib(window_colour[0]);
  clearscreen(1);
  show_names();
  place_cursor(0);

  for (;;) {
    int key = od_get_key(true);
    if (key == kEscape) break;
    // The window must change before handle_key(), which writes to whichever window cursor_window
    // names.
    if (od_control.last_input != cursor_window) {
      cursor_window = static_cast<unsigned char>(od_control.last_input == OD_INPUT_LOCAL ? 1 : 0);
      place_cursor(cursor_window);
    }
    handle_key(key);
  }

  od_set_attrib(7);
  od_clr_scr();
  od_control.chat_hot_key = old_chat_key;
  od_control.before_shell_hook = nullptr;
  od_control.after_shell_hook = nullptr;
  od_control.before_shell_message = before_shell_text;
  od_control.after_shell_message = after_shell_text;
  od_control.chat_active = false;
}
