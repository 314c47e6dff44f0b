// The room table and the center's own rooms.
#include "center/rooms.h"

#include <cstdio>

#include "center/bank.h"
#include "center/center.h"
#include "center/romance.h"
#include "core/loop.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "scores/destroyers.h"
#include "scores/rankings.h"
#include "scores/ranks.h"
#include "share/fault.h"

namespace {

// Keeps one table entry per room, with its menu and its key actions, and looks both up by room
// code. Registration at start-up fills the table; afterwards draw_room_menu and run_room_action
// only read it. A room must be registered before its actions are added, because register_room
// replaces the whole entry.
constexpr int kMenuCol = 32;
constexpr int kRooms = 11;  // '0', then 'A'..'J'

center_room rooms[kRooms];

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

void gallery() {
  ansidraw();
  // ansidraw leaves its last picture on the screen.
  redraw();
}
void brief() { showfile("BRIEF.TXT"); }
void lab_text() { showfile("LAB.TXT"); }
void adverts() { showfile("ADVER1.TXT"); }
void rankings() { scores(1); }
void destroyers_roll() { destroycall(DESTROY_SHOW); }
void romance_ratings() { scores(3); }
void handbook() {
  help();
  redraw();
}
void night() {
  if (quitzap() == 1) od_exit(10, false);
}

center_room room(char code, room_text first, room_text second = {}) {
  center_room r;
  r.code = code;
  r.menu[0] = first;
  r.menu[1] = second;
  return r;
}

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

void register_room(const center_room& room) {
  const int slot = slot_of(room.code);
  if (slot < 0) {
    room_fault(room.code);
    return;
  }
  rooms[slot] = room;
}

void add_room_action(char code, int key, void (*act)()) {
  const int slot = slot_of(code);
  if (slot < 0) {
    room_fault(code);
    return;
  }
  room_action* free_slot = nullptr;
  // The scan runs on past the first free slot, since the key may already stand further down;
  // adding it again then replaces its action instead of making a second entry.
  for (room_action& a : rooms[slot].actions) {
    if (a.key == key) {
      a.act = act;
      return;
    }
    if (a.key == 0 && free_slot == nullptr) free_slot = &a;
  }
  if (free_slot == nullptr) {
    room_fault(code);
    return;
  }
  free_slot->key = key;
  free_slot->act = act;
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

void center_rooms_register() {
  center_room lobby;
  lobby.code = '0';
  lobby.draw_menu = commandmenu;
  register_room(lobby);
  add_room_action('0', 'B', brief);

  register_room(room('A', {149, 2}));  // the gallery
  add_room_action('A', 'A', gallery);
  register_room(room('D', {153, 2}, {154, 13}));
  register_room(room('E', {151, 2}));
  add_room_action('E', 'B', whatnew);
  register_room(room('F', {157, 2}));
  add_room_action('F', 'A', lab_text);
  add_room_action('F', 'B', adverts);
  register_room(room('G', {156, 2}));
  add_room_action('G', 'C', rankings);
  register_room(room('H', {155, 2}));  // the office
  add_room_action('H', 'A', terminate);
  add_room_action('H', 'B', rank_scores);
  add_room_action('H', 'C', destroyers_roll);
  add_room_action('H', 'D', handbook);
  register_room(room('I', {158, 2}));  // the quarters
  add_room_action('I', 'A', night);
  register_room(room('J', {152, 2}));  // the romance shop
  add_room_action('J', 'B', romance_ratings);
  bank_register();
  // Must follow the registration of room J above, which would otherwise wipe out the key A added
  // here.
  romance_register();
}
