#include "share/prompt.h"

#include "platform/door/od.h"
#include "share/screen.h"

void yes(int row, int col) {
  clearset(row, col);
  od_printf("`b g`Ready to continue? `b y`Y or Enter");
  od_get_answer("Yy\n\r");
  clearset(row, col);
}

int yesorno(int row, int col) {
  clearset(row, col);
  od_printf("`b g`(`b y`Y`b g`)es or (`b y`N`b g`)o? (or `b y`Enter`b g` for Yes)");
  char key = od_get_answer("yYnN\n\r");
  clearset(row, col);
  return (key == 'n' || key == 'N') ? 0 : 1;
}

int yes_no(int row, int col) {
  clearset(row, col);
  od_printf("`b y`Continue? (`b g`Y`b y`)/N");
  int key = od_get_key(true);
  clearset(row, col);
  return (key == 'n' || key == 'N') ? 0 : 1;
}

static void any_key_at_23() {
  od_set_cursor(23, 1);
  colormitem(15);
  od_disp_str("Any Key...");
  od_get_key(true);
  clearset(23, 1);
}

void anykey() {
  clearset(23, 1);
  any_key_at_23();
}

void anykey2() { any_key_at_23(); }

void anykey_below() {
  int row = 0, col = 0;
  od_get_cursor(&row, &col);
  const int last = col > 1 ? row : row - 1;  // the last row the text reached
  if (last < 23) {
    anykey();
    if (col > 80)
      od_set_cursor(row + 1, 1);
    else
      od_set_cursor(row, col);
    return;
  }
  if (last == 24) od_disp_str("\r\n");  // the screen scrolls a row for the prompt
  od_set_cursor(24, 1);
  colormitem(15);
  od_disp_str("Any Key...");
  od_get_key(true);
  clearset(24, 1);
}

void showtext(const char* name) {
  clearscreen(1);
  od_set_cursor(1, 1);  // the clearing leaves the cursor on row 24
  od_control.page_pausing = true;
  colormitem(15);
  od_send_file(name);
  anykey_below();  // the rest of the file may have run to the foot ("=")
}
