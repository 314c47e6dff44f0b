// The listings over every agent in the order of the p_exper tag, sixteen to
// a page. Other nodes update their own agents meanwhile; each row shows what
// the table holds when it is read.
#include "scores/rankings.h"

#include <cstring>

#include "core/commands.h"
#include "core/loop.h"
#include "core/modules.h"
#include "core/player.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "scores/listing.h"
#include "share/board_tag.h"
#include "share/prompt.h"
#include "share/screen.h"

namespace {

enum Listing { RANKS_ALIAS = 1, RANKS_NAME = 2, ROMANCE = 3, RADAR = 4 };

void at(int row, int col) { od_set_cursor(row, col); }

// A field of the current record as data: at most `width` characters,
// trailing blanks removed.
void put_field(FIELD4* field, int width) {
  char text[64];
  field_text(field, text, static_cast<unsigned>(width + 1 < 64 ? width + 1 : 64));
  od_disp_str(text);  // names are typed by callers: colour codes stay inert
}

// Each listing's frame, title colour and headings.
struct Heading {
  int row, col;
  const char* text;
};
struct PageLayout {
  int right;  // the frame runs from column 4 to here, rows 1 to 22
  int colour;
  Heading headings[8];  // ends at the first null text
};

const PageLayout& layout_of(Listing kind) {
  static const PageLayout romance{45, 12,
                                  {{2, 17, "ROMANCE RATINGS"}, {4, 6, "Node:"}, {4, 12, "Agent:"}, {4, 32, "Romance:"}}};
  static const PageLayout radar{75, 3,
                                {{2, 28, "ZONE RADAR TRACKER"}, {4, 6, "Node:"}, {4, 12, "Agent:"}, {4, 32, "Rank:"},
                                 {4, 41, "Zone:"}, {4, 54, "Location:"}}};
  static const PageLayout ranks{75, 14,
                                {{2, 28, "AGENT RANKS"}, {3, 54, "                High"}, {4, 6, "Node:"},
                                 {4, 12, "Agent:"}, {4, 32, "Rank:"}, {4, 41, "Experience:"},
                                 {4, 54, "Missions/Tries  Trap"}}};
  return kind == ROMANCE ? romance : kind == RADAR ? radar : ranks;
}

void draw_page(Listing kind) {
  const PageLayout& page = layout_of(kind);
  colormitem(1);
  clearscreen(1);
  od_draw_box(4, 1, page.right, 22);
  colormitem(page.colour);
  for (const Heading& h : page.headings) {
    if (!h.text) break;
    at(h.row, h.col);
    od_printf("%s", h.text);
  }
  colormitem(15);
}

void show_row(Listing kind, int row) {
  const int node = f4int(p_node);
  colormitem(node != 0 ? 14 : 15);  // yellow: playing now on that node
  at(row, 7);
  od_printf("%d", node);
  const int sex = f4int(p_sex);
  if (sex == 1) {
    colormitem(9);
    talk2(322, row, 10);
  } else if (sex == 2) {
    colormitem(12);
    talk2(323, row, 10);
  }
  // The caller's own row stands out on the ranking screens, found by name.
  colormitem(kind != RADAR && current_is_caller() ? 11 : 15);
  at(row, 12);
  switch (kind) {
    case RANKS_NAME:
      put_field(p_name, 36);
      at(row, 1);
      od_printf("%2d/%2d", f4int(p_month), f4int(p_day));
      break;
    default: {
      // A board's caller: the board's tag beside the alias, up to the next column.
      char alias[13], name[37];
      field_text(p_alias, alias, sizeof alias);
      field_text(p_name, name, sizeof name);
      od_disp_str(alias_with_tag(alias, name, 19).c_str());
      break;
    }
  }
  switch (kind) {
    case ROMANCE:
      at(row, 31);
      od_printf("%3d", f4int(p_romance));
      break;
    case RADAR:
      at(row, 31);
      od_printf("%3d", f4int(p_rank));
      at(row, 41);
      od_printf("%2d", f4int(p_zone));
      at(row, 56);
      od_printf("%s", module_label(f4int(p_module)));
      break;
    default:
      at(row, 31);
      od_printf("%3d", f4int(p_rank));
      at(row, 41);
      od_printf("%10ld", f4long(p_exper));
      at(row, 58);
      od_printf("%3d/%3d     %4ld", f4int(p_mission), f4int(p_tries), f4long(p_trapsc));
      break;
  }
}

void draw_listing_page(int kind) { draw_page(static_cast<Listing>(kind)); }
void show_listing_row(int kind, int row) { show_row(static_cast<Listing>(kind), row); }

void listing(Listing kind) {
  flushplayer();
  d4tag_select(players, p_expertag);
  d4top(players);
  page_through(players, kind, draw_listing_page, show_listing_row, kind == RADAR ? "Any Key..." : "`b w`Any Key...");
  seekplayer();
  redraw();
}

}  // namespace

const char* module_label(int module) { return module_at(module).radar; }

void scores(int type) {
  if (type == 1) listing(RANKS_ALIAS);
  if (type == 2) listing(RANKS_NAME);
  if (type == 3) listing(ROMANCE);
}

void scanner(int type) {
  if (type == 1) listing(RADAR);
}

namespace {
key_answer rankings_key(int) {
  scores(1);
  return KEY_DONE;
}
key_answer radar_key(int) {
  scanner(1);
  return KEY_DONE;
}
key_answer names_key(int) {
  scores(2);
  return KEY_DONE;
}
}  // namespace

void scores_register() {
  register_key('S', rankings_key);
  register_key('{', radar_key);
  register_key('}', names_key);
}
