// The conversation board: the screen of entries and adding a line.
#include "comm/board.h"

#include "core/loop.h"
#include "core/player.h"
#include "core/tables.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "share/screen.h"
#include "share/typed.h"

// Draws a shared table of short remarks and lets the caller add to it. chat_read opens the table,
// repeats drawing and asking until the caller declines, then closes it; chat_leave takes the typed
// line in between and hands it to board_add. The table and its field handles are globals that are
// null while the table is closed, so drawing and adding both need openchat to have run first.
DATA4* chattable = nullptr;
FIELD4 *c_who = nullptr, *c_chat = nullptr;

namespace {

long live_entries() {
  long live = 0;
  for (d4top(chattable); !d4eof(chattable); d4skip(chattable, 1))
    if (!d4deleted(chattable)) ++live;
  return live;
}

void show_entries() {
  // A board the sysop grew beyond the screen shows its newest ten.
  long skip = live_entries() - kBoardRoom;
  int row = 1;
  for (d4top(chattable); !d4eof(chattable); d4skip(chattable, 1)) {
    if (d4deleted(chattable)) continue;
    // With 12 live entries skip starts at 2, so two are passed over and the third is drawn; with
    // ten or fewer nothing is dropped. The test follows the deleted check because the count covers
    // live entries only.
    if (skip-- > 0) continue;
    char who[13], line[kBoardLine + 1];
    typed_copy(who, f4str(c_who), 12);
    typed_copy(line, f4str(c_chat), kBoardLine);
    colormitem(14);
    od_set_cursor(row++, 2);
    show_typed(who);
    colormitem(15);
    od_set_cursor(row++, 2);
    show_typed(line);
  }
}

}  // namespace

void openchat() {
  chattable = open_table("chat", TABLE_SHARED, {{&c_who, "c_who"}, {&c_chat, "c_chat"}});
  // No tag means record order, on which "oldest first" rests.
  d4tag_select(chattable, nullptr);
}

void closechat() {
  if (chattable == nullptr) return;
  d4close(chattable);
  chattable = nullptr;
  c_who = c_chat = nullptr;
}

void board_add(const char* who, const char* line) {
  d4lock_append(chattable);
  d4append_start(chattable, 0);
  d4blank(chattable);
  f4assign(c_who, who);
  f4assign(c_chat, line);
  d4append(chattable);
  d4flush(chattable);
  // The new line is last in record order: the first live entry is the
  // oldest.
  for (d4top(chattable); !d4eof(chattable); d4skip(chattable, 1)) {
    if (d4deleted(chattable)) continue;
    // This only marks the record, which is why the count and the drawing both test d4deleted.
    d4delete(chattable);
    break;
  }
  d4unlock(chattable);
}

void chat_leave() {
  clearset(23, 1);
  talk(75, 21, 1);
  input_field(22, 2, kBoardLine);
  colormitem(15);
  char line[kBoardLine + 1] = "";
  od_input_str(line, kBoardLine, ' ', 'z');
  talk(76, 23, 1);
  char answer = od_get_answer("CcSs");
  if (answer == 'C' || answer == 'c') return;
  char who[13];
  f4ncpy(p_alias, who, sizeof who);
  board_add(who, line);
}

void chat_read() {
  openchat();
  for (;;) {
    clearscreen(1);
    show_entries();
    talk(74, 23, 1);
    char answer = od_get_answer("CcNn");
    if (answer == 'N' || answer == 'n') break;
    chat_leave();
  }
  closechat();
  clearscreen(1);
  redraw();
}
