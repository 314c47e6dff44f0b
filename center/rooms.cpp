// The room table and the center's own rooms, one row each.
#include "center/rooms.h"

#include <cstdio>

#include "center/bank.h"
#include "center/center.h"
#include "center/goods.h"
#include "center/romance.h"
#include "center/store.h"
#include "core/loop.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "scores/rankings.h"
#include "share/fault.h"

namespace {

constexpr int kMenuCol = 32;
constexpr int kRoomSlots = 11;  // '0', then 'A'..'J'

center_room rooms[kRoomSlots];  // code ' ' until the room's row is registered

// The lobby takes slot 0 and the letters follow, so 'J' gives 9 + 1 = 10, the last slot. Other
// codes, such as the corridor's blank or a small letter, give -1.
int slot_of(char code) {
  if (code == '0') return 0;
  if (code >= 'A' && code <= 'J') return code - 'A' + 1;
  return -1;
}

void room_fault(char code) {
  char line[48];
  // The code is printed as a number, so that a blank shows as 32; the cast keeps codes above 127
  // from printing as negative.
  std::snprintf(line, sizeof line, "room table: no room %d", static_cast<unsigned char>(code));
  program_fault(line);
}

// A second row of a room, or a second action of a key in one room, would
// hide the first: a fault of the program's tables.
void claimed_twice(char code, int key) {
  char line[64];
  if (key != 0)
    std::snprintf(line, sizeof line, "room table: key %c of room %c claimed twice", key, code);
  else
    std::snprintf(line, sizeof line, "room table: room %c registered twice", code);
  program_fault(line);
}

void gallery() {
  ansidraw();
  redraw();
}
void brief() { showfile("BRIEF.TXT"); }
void lab_text() { showfile("LAB.TXT"); }
void adverts() { showfile("ADVER1.TXT"); }
void romance_ratings() { scores(3); }
void night() {
  if (quitzap() == 1) od_exit(10, false);
}

template <int D>
void department() {
  openstore();
  supplies(D);
  closestore();
}

// The center's own rooms. The lounge (E), the messages desk (G) and the
// office (H) are comm's (comm/module.cpp); C is no room.
constexpr center_room kRooms[] = {
    {.code = '0', .draw_menu = commandmenu, .actions = {{'B', brief}}},  // the lobby
    {.code = 'A', .menu = {{149, 2}}, .actions = {{'A', gallery}}},
    {.code = 'B', .draw_menu = bank_menu, .actions = {{'A', deposit}, {'B', withdraw}}},
    {.code = 'D',  // the store: its letters open the departments
     .menu = {{153, 2}, {154, 13}},
     .actions = {{'A', department<goods::KIND_TORSO>},
                 {'B', department<goods::KIND_LIFE>},
                 {'C', department<goods::KIND_WAVES>},
                 {'D', department<goods::KIND_ZAPPER>},
                 {'E', department<goods::KIND_HEAD>},
                 {'F', department<goods::KIND_ARMS>},
                 {'G', department<goods::KIND_LEGS>}}},
    {.code = 'F', .menu = {{157, 2}}, .actions = {{'A', lab_text}, {'B', adverts}}},
    {.code = 'I', .menu = {{158, 2}}, .actions = {{'A', night}}},  // the quarters
    {.code = 'J', .menu = {{152, 2}}, .actions = {{'A', buyromance}, {'B', romance_ratings}}},  // the romance shop
};

}  // namespace

// Returns a copy of the entry, including actions already added, so changes count only once it goes
// back through register_room. The bank uses this to replace its menu alone.
center_room center_room_for(char code) {
  const int slot = slot_of(code);
  if (slot < 0) return center_room{};
  center_room r = rooms[slot];
  r.code = code;
  return r;
}

void register_rooms(std::span<const center_room> table) {
  for (const center_room& room : table) {
    const int slot = slot_of(room.code);
    if (slot < 0) {
      room_fault(room.code);
      continue;
    }
    center_room& r = rooms[slot];
    if (r.code != ' ') {
      claimed_twice(room.code, 0);
      continue;
    }
    r = room;
    // A key claimed twice keeps its first action.
    int used = 0;
    for (const room_action& a : room.actions) {
      if (a.key == 0) continue;
      bool twice = false;
      for (int i = 0; i < used; ++i) twice = twice || r.actions[i].key == a.key;
      if (twice) {
        claimed_twice(room.code, a.key);
        continue;
      }
      r.actions[used++] = a;
    }
    for (int i = used; i < ROOM_ACTIONS; ++i) r.actions[i] = room_action{};
  }
}

void draw_room_menu(char code) {
  const int slot = slot_of(code);
  if (slot < 0) return;
  const center_room& r = rooms[slot];
  // A drawing function takes precedence: the room's menu texts are not shown as well.
  if (r.draw_menu) {
    r.draw_menu();
    return;
  }
  for (const room_text& text : r.menu)
    if (text.number != 0) talk2(text.number, text.row, kMenuCol);
}

bool run_room_action(char code, int key) {
  const int slot = slot_of(code);
  if (slot < 0) return false;
  for (const room_action& a : rooms[slot].actions) {
    // Testing act as well keeps an entry without a function from being called.
    if (a.key == key && a.act) {
      a.act();
      return true;
    }
  }
  return false;
}

void center_rooms_register() { register_rooms(kRooms); }
