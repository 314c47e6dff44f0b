// The editor's key loop, its screen and the commands on the current agent.
#include "sysop/editor.h"

#include <cstring>

#include "comm/message.h"
#include "core/code.h"
#include "core/player.h"
#include "core/startup.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "scores/rankings.h"
#include "share/prompt.h"
#include "share/screen.h"
#include "share/typed.h"
#include "sysop/editor_play.h"
#include "sysop/editor_rules.h"
#include "sysop/maint.h"

int whichgame = 0;

namespace {

// A stored alias or name as the editor shows it: at most `width`
// characters, trailing blanks removed, control bytes left out, except the
// mark of a deleted agent (character 1), which shows as the person glyph.
void shown(FIELD4* field, char* out, int width) {
  // Holds 36 characters and the terminator, so width must not exceed 36.
  char stored[37];
  field_text(field, stored, static_cast<unsigned>(width) + 1);
  if (std::strcmp(stored, "\x01") == 0)
    std::strcpy(out, stored);
  else
    typed_copy(out, stored, width);
}

// With no current record both strings stay empty, so callers can print them unchecked. alias needs
// 13 bytes, name name_width + 1.
void current_names(char* alias, char* name, int name_width) {
  alias[0] = name[0] = '\0';
  if (d4eof(players) || d4bof(players)) return;
  shown(p_alias, alias, 12);
  shown(p_name, name, name_width);
}

// The chat the program opens (start-up's), run from the editor: the
// editor's screen comes back afterwards, where the game would redraw its map.
od_hook game_chat = nullptr;
void editor_chat() {
  if (game_chat != nullptr) game_chat();
  editmenu();
}

// show_typed restores the remembered colour after each name, so text printed next must set its own
// colour.
void show_alias_and_name(const char* format_head, int name_width) {
  char alias[13], name[37];
  current_names(alias, name, name_width);
  od_printf("%s", format_head);
  show_typed(alias);
  od_printf(" `b g`Name: `b y`");
  show_typed(name);
}

}  // namespace

void editmenu() {
  clearscreen(1);
  colorback(0);
  talk(50, 1, 1);
  talk(277, 13, 1);
  show_alias_and_name("`b y` ", 20);
}

// whichgame is stored first because type 1 enters DoUserEditor, which never returns and reads it
// for the '{' key.
void sysmodecall(int type, int game) {
  whichgame = game;
  if (type == 1) DoUserEditor();
  if (type == 2) editmenu();
}

// argument matters to GAME_RADAR alone; an unknown operation does nothing.
void gameswitch(int operation, int argument) {
  switch (operation) {
    case GAME_RADAR:
      scanner(argument);
      break;
    case GAME_DELETE:
      delete_agent();
      break;
    case GAME_MOVE:
      moveplayer();
      break;
    case GAME_MESSAGES:
      messagecall(MESSAGE_RESET);
      break;
    case GAME_MODE:
      shortmode();
      break;
    default:
      break;
  }
}

void selectplayer() {
  lookagent();
  clearscreen(1);
  editmenu();
}

void deleteplayer() {
  if (!agent_changeable()) return;
  talk(278, 19, 1);
  show_alias_and_name("`b y`", 36);
  talk(52, 20, 1);
  // yes_no returns 0 just for N or n, so any other key, Enter included, deletes the agent.
  if (yes_no(23, 1) == 1) {
    gameswitch(GAME_DELETE, 0);
    editmenu();
  } else {
    // After a refusal the record is unchanged, so clearing the question's rows is enough.
    clearscreen(19);
  }
}

void moveplayer() {
  if (!agent_changeable()) return;
  f4assign_int(p_zone, 1);
  f4assign_int(p_module, 1);
  // Cell 211 is START_CELL: row 4, column 50 gives 3 x 54 + 49 = 211.
  f4assign_int(p_position, 211);
  flushplayer();
  clearset(19, 1);
  show_alias_and_name("`b g`Player Alias: `b y`", 20);
  od_printf(" `b g`is now moved.");
  anykey();
  clearset(19, 1);
}

void pickrecord() {
  const long records = d4reccount(players);
  clearset(17, 1);
  od_printf("`b y`Which record number (1 to %ld)? `b w`", records);
  char typed[12] = "";
  od_input_str(typed, 11, ' ', 'z');
  clearset(17, 1);
  if (typed[0] == '\0') return;
  long recno = 0;
  // The range is checked before d4go, so a refused number leaves the current record selected.
  if (!parse_whole(typed, &recno) || recno < 1 || recno > records) {
    od_printf("`b r`Record number is a whole number from 1 to %ld.", records);
    anykey();
    clearscreen(17);
    return;
  }
  // 0 stands for no record to come back to; d4top is used then.
  const long current = d4eof(players) ? 0 : d4recno(players);
  d4go(players, recno);
  // The deleted mark can be read only from the loaded record, so the move comes first and is
  // undone here.
  if (d4deleted(players)) {
    od_printf("`b r`Record %ld holds a deleted agent; it goes at the next maintenance run.", recno);
    if (current > 0)
      d4go(players, current);
    else
      d4top(players);
    anykey();
    clearscreen(17);
    return;
  }
  editmenu();
}

[[noreturn]] void DoUserEditor() {
  // The old hook is saved before it is replaced, as editor_chat calls it; saving afterwards would
  // make editor_chat call itself.
  game_chat = od_control.chat_hook;
  od_control.chat_hook = editor_chat;
  editmenu();
  // Clears any earlier CodeBase error, which could otherwise make later table calls fail.
  e4set(&code, 0);
  for (;;) {
    // Drops keys typed ahead, so a leftover keystroke cannot start a command such as delete.
    od_clear_keybuffer();
    od_set_cursor(22, 1);
    int key = od_get_key(true);
    switch (key) {
      case 'P': case 'p': selectplayer(); break;
      case 'N': case 'n': pickrecord(); break;
      case 'L': case 'l': listplayers(); break;
      case 'E': case 'e': editplayer(); break;
      case 'D': case 'd': deleteplayer(); break;
      case 'M': case 'm': gameswitch(GAME_MOVE, 0); break;
      case 'R': case 'r': resetgame(); break;
      case 'T': case 't': gameswitch(GAME_MODE, 0); break;
      case 'S': case 's': scores(1); editmenu(); break;
      case '}': scores(2); editmenu(); break;
      case '{':
        if (whichgame == 1) {
          gameswitch(GAME_RADAR, 1);
          editmenu();
        }
        break;
      // od_exit ends the program, so no break follows; this is the loop's own way out.
      case 'Q': case 'q': od_exit(10, false);
      default: break;
    }
  }
}

namespace {
// Type 1 starts the key loop, and game 1 enables its '{' command.
void run_editor() { sysmodecall(1, 1); }
}  // namespace

void editor_register() { register_start_step(START_EDITOR, run_editor); }
