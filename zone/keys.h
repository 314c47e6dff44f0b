// The key quests of the zone map. The droid doors "\" of a zone take the
// colour of its key region (share/world.h) and open once the agent owns
// that key. Keys are won in order: touching a locked door of the next
// colour starts its quest (p_keyquest odd), the quest's items then lie
// hidden in its quest zone at every load while battles are left today, and
// stepping on one starts the key-quest mission (module 9, mission/), whose
// win makes p_keyquest even: the key owned. 20 is every key.
#pragma once

#include "share/world.h"
#include "share/zone_glyphs.h"

// The key colour of the zone in memory, set at every zone load.
extern int keycolors;

enum keyquest_mode { KEYQUEST_STEP = 1, KEYQUEST_HIDE = 2 };
enum {
  KEYQUEST_ITEMS = 11,   // items hidden at once
  KEYQUEST_GLYPH = GLYPH_QUEST_ITEM,  // an item's glyph on the zone map, drawn black on black
  KEYQUEST_ALL = 20,     // p_keyquest with all ten keys
};

// ---- the rules (no screen, no table) ----

// A droid door of colour `key` lets the agent through.
constexpr bool key_door_opens(int key, int keyquest) { return keyquest > key; }

// What touching a locked door of colour `key` shows and leaves: the text at
// row 17, the text at row 19 (0 for none) and the new p_keyquest. Only for
// a door that does not open (key_door_opens false).
struct key_door_answer {
  int first_text;
  int second_text;
  int keyquest;
};
constexpr key_door_answer key_door(int key, int keyquest) {
  if (key <= 1) return {292, 0, 1};  // the red quest starts at once
  const int first = 293 + 3 * (key - 3) / 2;
  if (keyquest == key - 1) return {first, first + 1, key};  // the previous key is owned
  if (keyquest < key - 1) return {first, first + 2, keyquest};  // keys missing
  return {first, 0, keyquest};  // this quest runs already
}

// The quest's items lie in this zone: its quest runs (p_keyquest odd) and
// the zone is the one that hides its items.
constexpr bool keyquest_here(int zone, int keyquest) {
  return keyquest >= 1 && keyquest < KEYQUEST_ALL && keyquest % 2 == 1 && quest_zone(keyquest) == zone;
}

// ---- the game's hooks ----

// keycolors from p_zone (at the start of every zone load).
void keyquest5();
// Colours the droid door at cell m_num of the zone grid with keycolors.
void keyquest4();
// A step onto a droid door outside zone 42, the agent at the door (crow,
// ccol): a locked door shows its texts (and may start a quest), an open one
// is passed through as a door. The step itself is refused.
void keyquest2();
// KEYQUEST_HIDE: hides the items when the zone is loaded. KEYQUEST_STEP: a
// step onto an item at m_num starts the key-quest mission. Neither does
// anything without battles left today or outside the quest's zone. Returns 1
// when the key-quest mission began (the agent is on its map), else 0.
int keyquest1(int mode);
// Hides the items in the zone grid: random free cells left of column 53.
void setkey();
