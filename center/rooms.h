// The rooms of the center as one table. A room is a room code of the center
// layout ('0' the lobby, 'A' to 'J' the rooms), the menu drawn beside the map
// while the agent stands in it, and the letter keys that act in it. The
// center's own rooms are in rooms.cpp; an area that runs a room (the store,
// the bank, the messages, ...) registers it from its own folder, once at
// start-up (its register function, called by the program's entry):
//
//   center_room room = center_room_for('B');      // the bank's row
//   room.menu[1] = {165, 8};                      // one more text of the menu
//   register_room(room);
//   add_room_action('B', 'A', deposit);           // key A in room B
//
// Menu texts are drawn in style 2 (talk2) at column 32 in colour 14, each at
// its row; a room with draw_menu set draws its menu itself instead. An
// action runs with the cursor at row 14, column 32 in colour 14; it redraws
// what it covers. A key with no action in the room does nothing there. The
// letter keys reach a room through the loop's key table (core/commands.h):
// the center registers A to I and C for the rooms.
#pragma once

enum { ROOM_TEXTS = 4, ROOM_ACTIONS = 10 };

struct room_text {
  int number = 0;  // 0: no text
  int row = 0;
};

struct room_action {
  int key = 0;  // upper case; 0: a free slot
  void (*act)() = nullptr;
};

struct center_room {
  char code = ' ';
  room_text menu[ROOM_TEXTS];
  void (*draw_menu)() = nullptr;
  room_action actions[ROOM_ACTIONS];
};

// The row of a room code (a blank row for a code without one).
center_room center_room_for(char code);
// Replaces the row of room.code. A code outside '0' and 'A'..'J' is a
// program fault (share/fault.h).
void register_room(const center_room& room);
// Sets the action of one key in a room (replacing the key's action there).
void add_room_action(char code, int key, void (*act)());
// Draws the menu of a room; nothing for a code without a room.
void draw_room_menu(char code);
// The action of `key` in room `code`; false when the room has none.
bool run_room_action(char code, int key);
