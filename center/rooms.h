// The rooms of the center as one table. A room is a room code of the center
// layout ('0' the lobby, 'A' to 'J' the rooms), the menu drawn beside the map
// while the agent stands in it, and the letter keys that act in it. Each room
// is one whole row, written as a literal in the table of the area that runs
// it: the one that can name every action of the room. The center's own rooms
// (the lobby, the gallery, the bank, the store, the lab's hall, the quarters,
// the romance shop) are in center/rooms.cpp; the rooms whose keys read the
// board, the messages and the news are in comm/module.cpp. Each area
// registers its table at once from its register function:
//
//   constexpr center_room kRooms[] = {
//       {.code = 'G', .menu = {{156, 2}},                  // the messages desk
//        .actions = {{'A', read_messages}, {'B', leave_message}, {'C', rankings}}},
//   };
//   register_rooms(kRooms);
//
// A room code registered twice, or a key claimed twice in one room, is a
// program fault (share/fault.h): the first claim stands.
//
// Menu texts are drawn in style 2 (talk2) at column 32 in colour 14, each at
// its row; a room with draw_menu set draws its menu itself instead. An
// action runs with the cursor at row 14, column 32 in colour 14; it redraws
// what it covers. A key with no action in the room does nothing there. The
// letter keys reach a room through the loop's key table (core/commands.h):
// the center registers A to I and C for the rooms.
#pragma once

#include <span>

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
  room_text menu[ROOM_TEXTS] = {};
  void (*draw_menu)() = nullptr;
  room_action actions[ROOM_ACTIONS] = {};
};

// The row of a room code (a blank row for a code without one).
center_room center_room_for(char code);
// Registers whole rows. A code outside '0' and 'A'..'J', a code registered
// before, or a key in two actions of one row is a program fault; that row
// (or that action) is left out.
void register_rooms(std::span<const center_room> rooms);
// Draws the menu of a room; nothing for a code without a room.
void draw_room_menu(char code);
// The action of `key` in room `code`; false when the room has none.
bool run_room_action(char code, int key);
