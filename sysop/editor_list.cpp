// Command L: every agent in name order, sixteen a page, with its record
// number (command N), the values a sysop looks for first and the node of an
// agent in play.
#include "core/player.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "scores/listing.h"
#include "share/screen.h"
#include "share/typed.h"
#include "sysop/editor.h"
#include "sysop/editor_play.h"

namespace {

void draw_page(int) {
  clearscreen(1);
  colorback(0);
  talk(526, 1, 1);
}

void put_text(FIELD4* field, int width, int row, int col) {
  char stored[37], shown[37];
  field_text(field, stored, static_cast<unsigned>(width) + 1);
  typed_copy(shown, stored, width);
  od_set_cursor(row, col);
  show_typed(shown);
}

void show_row(int, int row) {
  colormitem(15);
  od_set_cursor(row, 1);
  od_printf("%4ld", d4recno(players));
  put_text(p_alias, 12, row, 6);
  put_text(p_name, 22, row, 19);
  od_set_cursor(row, 42);
  od_printf("`w`%4d %10ld %10ld  %3d", f4int(p_rank), f4long(p_exper), f4long(p_gleckles), f4int(p_zone));
  int node = node_in_play();
  if (node != 0) {
    od_set_cursor(row, 75);
    od_printf("`b y`%d", node);
  }
}

}  // namespace

void listplayers() {
  const long current = d4eof(players) ? 0 : d4recno(players);
  d4tag_select(players, p_nametag);
  d4top(players);
  page_through(players, 0, draw_page, show_row, "`b w`Any Key...");
  if (current > 0)
    d4go(players, current);
  else
    d4top(players);
  editmenu();
}
