/*
 * Colours a zone's droid doors, answers a step against them and hides quest items in its free
 * cells. keyquest5 has to run before keyquest4 and keyquest2, since both read the colour it leaves
 * in keycolors. Progress is kept in p_keyquest, so a door that starts a quest changes what a later
 * zone load hides.
 */
#include "zone/keys.h"

#include "core/loop.h"
#include "core/modules.h"
#include "core/move.h"
#include "core/player.h"
#include "core/talk.h"
#include "share/prompt.h"
#include "share/screen.h"
#include "share/timing.h"
#include "share/zone_glyphs.h"
#include "zone/grid.h"
#include "zone/step.h"

int keycolors = 1;

namespace {

// Draws before the items still missing go onto the free cells in order: a
// zone with room for fewer than eleven still gets what it has room for,
// and a generator that keeps drawing taken cells cannot hold the load.
constexpr int kMaxDraws = 16 * ZONE_CELLS;

bool hiding_place(int index) {
  return zone[index].glyph[0] == GLYPH_FREE && zone_cell_col(index) < 53;
}

// The new glyph also makes hiding_place refuse this cell, so setkey cannot count it twice.
void hide_at(int index) {
  zone[index].glyph[0] = static_cast<char>(KEYQUEST_GLYPH);
  zone[index].foreground = 0;
}

}  // namespace

void keyquest5() { keycolors = key_colour(f4int(p_zone)); }

void keyquest4() {
  if (m_num < 0 || m_num >= ZONE_CELLS) return;
  zone[m_num].foreground = static_cast<std::int16_t>(key_pc_colour(keycolors));
}

void keyquest2() {
  const int key = keycolors;
  const int keyquest = f4int(p_keyquest);
  clearset(18, 1);
  clearset(19, 1);
  if (key_door_opens(key, keyquest)) {
    do_door();
    return;
  }
  // Key 3 with p_keyquest 2 gives texts 293 and 294 and progress 3; key 5 with p_keyquest 2 gives
  // 296 and 298 and leaves progress at 2, so nothing is written.
  const key_door_answer answer = key_door(key, keyquest);
  talk(answer.first_text, 17, 1);
  if (answer.second_text != 0) talk(answer.second_text, 19, 1);
  if (answer.keyquest != keyquest) f4assign_int(p_keyquest, answer.keyquest);
  anykey();
  clearscreen(17);
  bottommenu();
}

int keyquest1(int mode) {
  if (f4long(p_battle) <= 0) return 0;
  if (!keyquest_here(f4int(p_zone), f4int(p_keyquest))) return 0;
  // Hiding does not use m_num, so it comes before the range check.
  if (mode == KEYQUEST_HIDE) {
    setkey();
    return 0;
  }
  if (m_num < 0 || m_num >= ZONE_CELLS) return 0;
  talk(320, 17, 1);
  anykey();
  zone[m_num].glyph[0] = static_cast<char>(GLYPH_FREE);
  zone[m_num].foreground = static_cast<std::int16_t>(zone_glyph_of(GLYPH_FREE).colour);
  assign_position();
  f4assign_int(p_module, MODULE_KEYQUEST);
  setmodule();
  return 1;
}

void setkey() {
  randomize();
  int placed = 0;
  for (int draws = 0; placed < KEYQUEST_ITEMS && draws < kMaxDraws; ++draws) {
    // randnum counts from 1, so draws 1..864 become indexes 0..863.
    const int index = randnum(ZONE_CELLS) - 1;
    if (!hiding_place(index)) continue;
    hide_at(index);
    ++placed;
  }
  for (int index = 0; placed < KEYQUEST_ITEMS && index < ZONE_CELLS; ++index) {
    if (!hiding_place(index)) continue;
    hide_at(index);
    ++placed;
  }
}
