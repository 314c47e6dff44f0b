/*
 * Keeps the roll of captures: destroycall either appends a snapshot of the current agent or pages
 * through the entries. Both operations open the destroys table, work on its current record through
 * the shared d_ field pointers, and close it again. In the listing, page_through calls draw_page
 * and show_row, and show_row may seek in players for an agent's name. The caller's own record is
 * therefore flushed before the listing and sought again after it.
 */
#include "scores/destroyers.h"

#include "core/tables.h"
#include "core/loop.h"
#include "core/player.h"
#include "platform/door/od.h"
#include "scores/listing.h"
#include "share/board_tag.h"
#include "share/fault.h"
#include "share/prompt.h"
#include "share/screen.h"

// Bound by opendestroys and of use only until closedestroys, which resets destroys but leaves the
// field pointers as they are.
DATA4* destroys = nullptr;
FIELD4 *d_alias = nullptr, *d_day = nullptr, *d_month = nullptr, *d_year = nullptr, *d_rank = nullptr,
       *d_exper = nullptr, *d_mission = nullptr, *d_tries = nullptr, *d_trapsc = nullptr;

namespace {

void draw_page(int) {
  colormitem(1);
  clearscreen(1);
  od_draw_box(1, 1, 80, 22);
  colormitem(14);
  struct heading {
    int row, col;
    const char* text;
  };
  static const heading headings[] = {{2, 28, "XYBOR HEADS!! DR. XYBOR DESTROYERS"},
                                     {3, 42, "                High"},
                                     {4, 4, "Agent:"},
                                     {4, 18, "Rank:"},
                                     {4, 27, "Experience:"},
                                     {4, 42, "Missions/Tries  Trap"},
                                     {4, 66, "Date"}};
  for (const heading& h : headings) {
    od_set_cursor(h.row, h.col);
    od_printf("%s", h.text);
  }
  colormitem(15);
}

// The name of the agent of this alias while it is in the game ("" once it
// is gone), for a board's caller's tag.
std::string name_of_alias(const char* alias) {
  std::string wanted = alias;
  // For an alias of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0: the whole
  // string goes, and the next test returns before any seek.
  wanted.erase(wanted.find_last_not_of(' ') + 1);
  if (wanted.empty() || !board_tags_shown()) return {};
  d4tag_select(players, p_aliastag);
  if (d4seek(players, wanted.c_str()) != r4found) return {};
  // The seek compares the characters given: an alias that only begins so is another agent's.
  char found[13], name[37];
  field_text(p_alias, found, sizeof found);
  if (wanted != found) return {};
  field_text(p_name, name, sizeof name);
  return name;
}

void show_row(int, int row) {
  char alias[13];
  f4ncpy(d_alias, alias, sizeof alias);
  od_set_cursor(row, 4);
  // typed by a caller: shown as data; a board's caller's tag beside it, up
  // to the rank's column
  od_disp_str(alias_with_tag(alias, name_of_alias(alias).c_str(), 13).c_str());
  od_set_cursor(row, 66);
  od_printf("%2d/%2d/%4d", f4int(d_month), f4int(d_day), f4int(d_year));
  od_set_cursor(row, 18);
  od_printf("%3d", f4int(d_rank));
  od_set_cursor(row, 27);
  od_printf("%10ld", f4long(d_exper));
  od_set_cursor(row, 42);
  od_printf("%3d/%3d        %4ld", f4int(d_mission), f4int(d_tries), f4long(d_trapsc));
}

}  // namespace

void opendestroys() {
  destroys = open_table("destroys", TABLE_SHARED,
                        {{&d_alias, "d_alias"}, {&d_day, "d_day"}, {&d_month, "d_month"},
                         {&d_year, "d_year"}, {&d_rank, "d_rank"}, {&d_exper, "d_exper"},
                         {&d_mission, "d_mission"}, {&d_tries, "d_tries"}, {&d_trapsc, "d_trapsc"}});
  // page_through starts wherever the table stands, so the order is selected first and then its
  // first record.
  d4tag_select(destroys, d4tag(destroys, "d_exper"));
  d4top(destroys);
}

void closedestroys() {
  if (destroys) d4close(destroys);
  destroys = nullptr;
}

void make_destroyer() {
  char alias[13];
  f4ncpy(p_alias, alias, sizeof alias);
  opendestroys();
  // The fields are filled between d4append_start and d4append, which adds the record. The flush
  // comes before the unlock, so the entry is written out before this node gives up its lock.
  d4append_start(destroys, 0);
  d4blank(destroys);
  f4assign(d_alias, alias);
  f4assign_int(d_day, f4int(p_day));
  f4assign_int(d_month, f4int(p_month));
  f4assign_int(d_year, f4int(p_year));
  f4assign_int(d_rank, f4int(p_rank));
  f4assign_long(d_exper, f4long(p_exper));
  f4assign_int(d_mission, f4int(p_mission));
  f4assign_int(d_tries, f4int(p_tries));
  f4assign_long(d_trapsc, f4long(p_trapsc));
  d4append(destroys);
  d4flush(destroys);
  d4unlock(destroys);
  closedestroys();
}

void destroyers() {
  opendestroys();
  // On this way out players has not been moved and the screen has not been cleared, so neither
  // seekplayer nor redraw is needed.
  if (d4reccount(destroys) == 0) {
    od_set_cursor(18, 1);
    od_printf("NO XYBOR DESTROYERS YET!");
    anykey();
    bottommenu();
    closedestroys();
    return;
  }
  // The rows look up their agents' names: the caller's own record waits.
  flushplayer();
  page_through(destroys, 0, draw_page, show_row, "`b w`Any Key...");
  // The name lookups may have left players on another agent's record, so the caller's is found
  // again before the screen is redrawn.
  seekplayer();
  closedestroys();
  redraw();
}

void destroycall(int type) {
  switch (type) {
    case DESTROY_ADD: make_destroyer(); break;
    case DESTROY_SHOW: destroyers(); break;
    default: unknown_operation("destroycall", type); break;
  }
}
