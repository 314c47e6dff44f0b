/*
 * Looks up a numbered text and prints its lines, each line being one record of the table. talk,
 * talk2 and talk3 only choose the style; talker seeks the first record of the number and walks on
 * in tag order until the number changes. opentalk must come first, otherwise talker returns 0 and
 * prints nothing, as it also does for an unknown number.
 */
#include "core/talk.h"

#include <cstring>

#include "core/code.h"
#include "platform/door/od.h"
#include "platform/table/d4.h"

DATA4* talktable = nullptr;
FIELD4* t_number = nullptr;
FIELD4* t_talk = nullptr;

char saytalk1[96] = "";
char saytalk2[96] = "";
char saytalk3[96] = "";

void opentalk(table_mode mode) {
  talktable = open_table("talk", mode, {{&t_number, "t_number"}, {&t_talk, "t_talk"}});
  TAG4* tag = d4tag(talktable, "t_number");
  e4exit_test(&code);
  // The seek and the walk in talker both rely on this order, which keeps records of the same
  // number next to each other.
  d4tag_select(talktable, tag);
  d4top(talktable);
}

void closetalk() {
  if (talktable != nullptr) d4close(talktable);
  talktable = nullptr;
  t_number = t_talk = nullptr;
}

int talk(int number, int row, int col) { return talker(number, row, col, 1); }
int talk2(int number, int row, int col) { return talker(number, row, col, 2); }
int talk3(int number, int row, int col) { return talker(number, row, col, 3); }

int talker(int number, int row, int col, int style) {
  if (talktable == nullptr) return 0;
  d4top(talktable);
  if (d4seek_double(talktable, number) != r4found) return 0;
  // The capture buffers keep the romance card inscriptions (texts 40..49).
  char* capture[3] = {saytalk1, saytalk2, saytalk3};
  // Other texts leave the buffers alone. A captured text of two lines replaces only the first two,
  // so saytalk3 keeps its earlier content.
  const bool capturing = style == 1 && number >= 40 && number <= 49;
  int line = 1;
  int current_row = row;
  for (;;) {
    // 95 characters of text, one for the blank of style 1, the terminator.
    char text[97];
    f4ncpy(t_talk, text, 96);
    for (size_t n = std::strlen(text); n > 0 && text[n - 1] == ' '; --n) text[n - 1] = '\0';
    switch (style) {
      case 1:
        std::strcat(text, " ");
        od_set_cursor(current_row, col);
        od_clr_line();
        // Printed through "%s", so a percent sign in a text is not taken as a format.
        od_printf("%s", text);
        break;
      case 2:
        od_set_cursor(current_row, col);
        od_printf("%s", text);
        break;
      default:
        if (line == 1) {
          od_set_cursor(row, col);
          od_clr_line();
          od_printf("%s", text);
        } else {
          od_printf(" %s", text);
        }
        break;
    }
    if (capturing && line <= 3) {
      // 96 bytes with the terminator: a full line with its blank is cut to 95.
      u4ncpy(capture[line - 1], text, 96);
    }
    d4skip(talktable, 1);
    ++line;
    ++current_row;
    // The end of the table is tested first, because no record stands there to read a number from.
    if (d4eof(talktable) || f4int(t_number) != number || line > 23) break;
  }
  return 1;
}
