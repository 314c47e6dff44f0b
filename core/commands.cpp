// The loop's key table and the dispatch of one key.
#include "core/commands.h"

#include <cctype>
#include <cstdio>

#include "core/loop.h"
#include "core/modules.h"
#include "core/move.h"
#include "core/player.h"
#include "core/startup.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "share/fault.h"
#include "share/prompt.h"
#include "share/screen.h"
#include "share/tester.h"

namespace {

key_answer step_north(int) { gameloop(); north(); return KEY_DONE; }
// south() also serves the two lower diagonals, so it is told the direction: 2 here, 1 or 3 from
// step_diagonal.
key_answer step_south(int) { gameloop(); south(2); return KEY_DONE; }
key_answer step_west(int) { gameloop(); west(); return KEY_DONE; }
key_answer step_east(int) { gameloop(); east(); return KEY_DONE; }

// 7, 9, 1, 3: the arena takes the direction, a mission map stands still.
key_answer step_diagonal(int key) {
  gameloop();
  const int direction = key - '0';
  switch (current_module().walk) {
    case WALK_ARENA: move(direction); break;
    case WALK_MISSION: move(5); break;
    case WALK_MAP:
      if (direction == 7) northwest();
      else if (direction == 9) northeast();
      else south(direction);
      break;
  }
  return KEY_DONE;
}

key_answer reload_life(int) {
  const module_row& row = current_module();
  if ((row.keys & ALLOW_LIFE) == 0) {
    // In a battle, beside the arena where its other messages stand.
    const bool arena = row.walk == WALK_ARENA;
    const int text_row = arena ? 17 : 18, text_col = arena ? row.message_col : 3;
    if (!arena) clearset(text_row, 1);
    talk(8, text_row, text_col);
    anykey();
    clearset(text_row, arena ? text_col : 1);
    bottommenu();
  } else {
    lifeload();
  }
  return KEY_DONE;
}

key_answer chat(int) { sysopchat(); return KEY_DONE; }
// R mends a garbled screen: the caller's terminal gets the whole screen
// from a clear, whatever the kit took it to show.
key_answer redraw_key(int) {
  redraw();
  od_repaint();
  return KEY_DONE;
}
key_answer help_key(int) { help(); redraw(); return KEY_DONE; }

// quitzap is asked only where the module allows quitting, and od_exit ends the program when it
// answers 1. Otherwise the key counts as the default action, so a refused or declined Q still runs
// gameloop and move(5).
key_answer quit(int) {
  if ((current_module().keys & ALLOW_QUIT) != 0 && quitzap() == 1) od_exit(10, false);
  return KEY_DEFAULT;
}

struct key_row {
  int key;
  unsigned allow;      // a module_row::keys bit; 0 for every module
  bool chief_tester;   // only for the chief tester (is_tester() 2)
  key_action own;      // the loop's own action; nullptr: nothing
  key_action area;     // the action an area registered
};

// Each key has one row, with letters in upper case, since row_of takes the first match and
// command_key looks up the upper-case key. A row with no action of its own does nothing until an
// area registers one.
key_row keys[] = {
    {'8', 0, false, step_north, nullptr},
    {'2', 0, false, step_south, nullptr},
    {'4', 0, false, step_west, nullptr},
    {'6', 0, false, step_east, nullptr},
    {'7', 0, false, step_diagonal, nullptr},
    {'9', 0, false, step_diagonal, nullptr},
    {'1', 0, false, step_diagonal, nullptr},
    {'3', 0, false, step_diagonal, nullptr},
    {'A', ALLOW_ROOMS, false, nullptr, nullptr},
    {'B', ALLOW_ROOMS, false, nullptr, nullptr},
    {'D', ALLOW_ROOMS, false, nullptr, nullptr},
    {'E', ALLOW_ROOMS, false, nullptr, nullptr},
    {'F', ALLOW_ROOMS, false, nullptr, nullptr},
    {'G', ALLOW_ROOMS, false, nullptr, nullptr},
    {'H', ALLOW_ROOMS, false, nullptr, nullptr},
    {'I', ALLOW_ROOMS, false, nullptr, nullptr},
    {'C', 0, false, chat, nullptr},  // a room of the center takes it first
    {'L', 0, false, reload_life, nullptr},
    {'N', ALLOW_INVENTORY, false, nullptr, nullptr},
    {'*', ALLOW_PHONE, false, nullptr, nullptr},
    {'Y', ALLOW_LEAVE, false, nullptr, nullptr},
    {'Z', ALLOW_ZONEPACK, false, nullptr, nullptr},
    {'S', 0, false, nullptr, nullptr},
    {'R', 0, false, redraw_key, nullptr},
    {'?', 0, false, help_key, nullptr},
    {'Q', 0, false, quit, nullptr},
    {'=', 0, true, nullptr, nullptr},
    {'@', 0, true, nullptr, nullptr},
    {'+', 0, true, nullptr, nullptr},
    {'&', 0, true, nullptr, nullptr},
    {'!', 0, true, nullptr, nullptr},
    {'{', 0, true, nullptr, nullptr},
    {'}', 0, true, nullptr, nullptr},
};

key_row* row_of(int key) {
  for (key_row& row : keys)
    if (row.key == key) return &row;
  return nullptr;
}

}  // namespace

// An area can only fill a row that is already in the table, and only once; otherwise the fault is
// reported and the table stays as it was.
void register_key(int key, key_action action) {
  key_row* row = row_of(key);
  if (row == nullptr || row->area != nullptr) {
    char line[64];
    std::snprintf(line, sizeof line, "key table: key %d unknown or registered twice", key);
    program_fault(line);
    return;
  }
  row->area = action;
}

void default_action() {
  gameloop();
  move(5);
}

// The area's action is asked first. KEY_PASS hands the key to the loop's own action, and
// KEY_DEFAULT from either one runs the default action. So 'c' becomes 'C', goes to a registered
// action if there is one, and reaches chat when that action passes.
void command_key(int key) {
  // The kit's function keys (above 255) are no command: the default action.
  const int upper = key >= 0 && key <= 255 ? std::toupper(key) : 0;
  // A key outside 0 to 255 arrives here as 0, which has no row; toupper is not defined for such
  // values.
  const key_row* row = row_of(upper);
  if (row == nullptr) {
    default_action();
    return;
  }
  // A key refused here or by the next test does nothing at all, whereas an unknown key runs the
  // default action.
  if (row->chief_tester && is_tester() != 2) return;
  if (row->allow != 0 && (current_module().keys & row->allow) == 0) return;
  key_answer answer = row->area ? row->area(upper) : KEY_PASS;
  if (answer == KEY_PASS) answer = row->own ? row->own(upper) : KEY_DONE;
  if (answer == KEY_DEFAULT) default_action();
}
