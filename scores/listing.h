// The listing scheme every roll of agents shares: sixteen entries a page
// from row 5, records marked deleted passed over, "Continue? (Y)/N" between
// pages and a last prompt at row 23 after the last page.
#pragma once

#include "platform/table/d4.h"

enum { LISTING_FIRST_ROW = 5, LISTING_PER_PAGE = 16 };

// Pages through `table` from its current position (the first record of the
// order selected): draw_page(kind) clears and frames each page,
// show_row(kind, row) shows the current record at `row`; `kind` is handed
// through for listings that share the two routines. After the last entry
// `last_prompt` at row 23, column 1 (colour codes allowed) and a key.
void page_through(DATA4* table, int kind, void (*draw_page)(int kind), void (*show_row)(int kind, int row),
                  const char* last_prompt);
