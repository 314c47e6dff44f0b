#include "scores/listing.h"

#include "platform/door/od.h"
#include "share/prompt.h"

namespace {

// To the next record that is not marked deleted; false at the end.
bool next_live(DATA4* table) {
  do {
    d4skip(table, 1);
    if (d4eof(table)) return false;
  } while (d4deleted(table));
  return true;
}

}  // namespace

void page_through(DATA4* table, int kind, void (*draw_page)(int kind), void (*show_row)(int kind, int row),
                  const char* last_prompt) {
  // A deleted record stays in the table until the maintenance run packs
  // it; it is never listed, not even first.
  bool more = !d4eof(table) && (!d4deleted(table) || next_live(table));
  for (;;) {
    draw_page(kind);
    for (int n = 0; more && n < LISTING_PER_PAGE; ++n) {
      show_row(kind, LISTING_FIRST_ROW + n);
      more = next_live(table);
    }
    if (!more) {
      od_set_cursor(23, 1);
      od_printf("%s", last_prompt);
      od_get_key(true);
      return;
    }
    if (!yes_no(23, 1)) return;
  }
}
