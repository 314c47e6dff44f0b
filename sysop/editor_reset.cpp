// Command R: a new game. Every agent goes, and with them what they left in
// the shared tables for one another: messages, the news, the phone's calls
// and the lines of the conversation board (the board keeps its size, so its
// entries are blanked, not removed). The destroyers roll is the hall of fame
// across games and stays. The maint table keeps the date of the last
// maintenance run and the game mode; the content tables are not touched.
//
// A reset under a playing node would pack `players` below it, and the
// node's next flush would land on another agent's record. So the reset
// takes every table it changes for itself first (an exclusive open, which
// fails at once while any other program has the table open: a node holds
// `players` and `phone` from start to exit) and changes nothing unless it
// got them all.
#include <string>

#include "core/code.h"
#include "core/player.h"
#include "core/tables.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "share/prompt.h"
#include "share/screen.h"
#include "share/typed.h"
#include "sysop/editor.h"

namespace {

enum reset_kind { RESET_EMPTY, RESET_BLANK_LINES };

struct reset_table {
  const char* name;
  reset_kind kind;
};

const reset_table reset_tables[] = {
    {"players", RESET_EMPTY}, {"message", RESET_EMPTY},  {"news", RESET_EMPTY},
    {"phone", RESET_EMPTY},   {"chat", RESET_BLANK_LINES},
};
constexpr int kResetTables = sizeof reset_tables / sizeof reset_tables[0];

// The table opened for this program alone, or nullptr (the store's error
// cleared, its text in *why) when another program has it open or it cannot
// be opened.
DATA4* open_alone(const char* name, std::string* why) {
  const int access_mode = code.access_mode;
  const int read_only = code.read_only;
  code.access_mode = OPEN4DENY_RW;
  code.read_only = 0;
  DATA4* table = d4open(&code, name);
  code.access_mode = access_mode;
  code.read_only = read_only;
  if (table == nullptr) {
    *why = e4text_last(&code);
    e4set(&code, 0);
  }
  return table;
}

void empty_table(DATA4* table) {
  d4tag_select(table, nullptr);
  for (d4top(table); !d4eof(table); d4skip(table, 1)) d4delete(table);
  d4pack(table);
}

void blank_lines(DATA4* table) {
  FIELD4* who = bind_field(table, "c_who");
  FIELD4* line = bind_field(table, "c_chat");
  d4tag_select(table, nullptr);
  for (d4top(table); !d4eof(table); d4skip(table, 1)) {
    if (d4deleted(table)) continue;
    f4assign(who, "");
    f4assign(line, "");
  }
  d4pack(table);
}

void refuse(const char* why) {
  char shown[80];
  typed_copy(shown, why, 79);
  talk(522, 19, 1);
  clearset(21, 1);
  colormitem(14);
  show_typed(shown);
  anykey();
  clearscreen(19);
}

// Empties and re-makes every table of the list; false, with nothing
// changed, when one of them is not this program's alone.
bool reset_all() {
  DATA4* opened[kResetTables] = {};
  // The editor's own shared open of the agents gives way to the exclusive one.
  d4close(players);
  for (int i = 0; i < kResetTables; ++i) {
    std::string why;
    opened[i] = open_alone(reset_tables[i].name, &why);
    if (opened[i] != nullptr) continue;
    for (int j = 0; j < i; ++j) d4close(opened[j]);
    openplayer();
    refuse(why.c_str());
    return false;
  }
  for (int i = 0; i < kResetTables; ++i) {
    if (reset_tables[i].kind == RESET_EMPTY)
      empty_table(opened[i]);
    else
      blank_lines(opened[i]);
    d4close(opened[i]);
  }
  openplayer();
  return true;
}

}  // namespace

void resetgame() {
  talk(279, 19, 1);
  if (yesorno(23, 1) != 1) {
    clearscreen(19);
    return;
  }
  if (!reset_all()) return;
  talk(280, 19, 1);
  anykey();
  clearscreen(1);
  editmenu();
}
