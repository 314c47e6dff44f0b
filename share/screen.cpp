/*
 * Positions, clears and colours the screen through the door kit, remembering foreground and
 * background separately so that changing one keeps the other.
 */
#include "share/screen.h"

#include "share/colour_words.h"

#include <cstring>

#include "platform/door/od.h"

unsigned char current_foreground = 0;
unsigned char current_background = 0;

// A row past 24 clears nothing and leaves the cursor alone.
void clearscreen(int row) {
  for (int r = row; r <= 24; ++r) {
    od_set_cursor(r, 1);
    od_clr_line();
  }
}

void clearset(int row, int col) {
  od_set_cursor(row, col);
  od_clr_line();
  od_set_cursor(row, col);
}

void colormitem(int foreground) {
  current_foreground = static_cast<unsigned char>(foreground);
  // Foreground 15 on background 1 gives 15 + 16 = 31.
  od_set_attrib((current_foreground + 16 * current_background) & 0xFF);
}

void colorback(int background) {
  current_background = static_cast<unsigned char>(background);
  od_set_attrib((current_foreground + 16 * current_background) & 0xFF);
}

void colornames() {
  for (int i = 0; i < 12; ++i) {
    std::strncpy(od_control.colour_names[i], colour_words[i], sizeof od_control.colour_names[i] - 1);
    // strncpy writes no terminator when the word fills the field.
    od_control.colour_names[i][sizeof od_control.colour_names[i] - 1] = '\0';
  }
}

void input_field(int row, int col, int width) {
  od_set_cursor(row, col);
  // The count passes as one byte, so width must stay within 255.
  od_repeat(static_cast<char>(0xB0), static_cast<unsigned char>(width));
  od_set_cursor(row, col);
}
