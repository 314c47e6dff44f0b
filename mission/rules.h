// The rules of a mission map that hold without a screen: the kinds of glyph
// (their rows are in share/mission_glyphs.h), the phase clock of the moving
// hazards, when each hazard hurts, the bonus word's progress, the key quest's colours and texts and
// the order of the missions. The game plays by them and xybor-data proves
// the shipped layouts by them, so both read this one header.
#pragma once

#include "share/mission_glyphs.h"
#include "share/world.h"

// The three mission modules that play on these maps.
enum { MAP_MISSION = 3, MAP_LAIR = 6, MAP_KEYQUEST = 9 };

constexpr int kMaxMission = 15;  // maxmission
constexpr int kMissionLife = 3;  // m_life at the start, never above

constexpr bool is_zapper(unsigned char g) { return mission_glyph_of(g).step == MISSION_STEP_ZAPPER; }
constexpr bool is_squisher(unsigned char g) { return mission_glyph_of(g).step == MISSION_STEP_SQUISHER; }
// The six glyphs only the hazard display draws.
constexpr bool is_moving(unsigned char g) {
  const mission_step step = mission_glyph_of(g).step;
  return step == MISSION_STEP_ZAPPER || step == MISSION_STEP_SQUISHER || step == MISSION_STEP_SIZZLER;
}
constexpr bool is_computer(unsigned char g) { return mission_glyph_of(g).step == MISSION_STEP_COMPUTER; }
constexpr bool is_letter(unsigned char g) { return mission_glyph_of(g).step == MISSION_STEP_LETTER; }
// Bytes a terminal acts on instead of showing them: never a map glyph.
constexpr bool is_terminal_control(unsigned char g) {
  return g == 0 || g == 5 || g == 7 || g == 8 || g == 9 || g == 10 || g == 12 || g == 13 ||
         g == 14 || g == 15 || g == 27 || g == 127;
}
// The usual decimal reading of an item id: a non-digit reads 0.
constexpr int item_number(unsigned char id) { return id >= '0' && id <= '9' ? id - '0' : 0; }

// Colours of a glyph when a map loads (its row of share/mission_glyphs.h).
// The key quest's key takes the key's colour instead.
constexpr glyph_colour mission_colour(unsigned char g) { return mission_glyph_of(g).colour; }

// The phase clock: zapcount runs 1, 2, 3, 4, 5, 4, 3, 2, 1, 0, 1, ... from a
// fresh load; zapcountwas is the phase before the last tick.
struct phase_clock {
  int zapcount = 0, zapcountwas = 0, zapreverse = 0;
};
constexpr phase_clock clock_tick(phase_clock c) {
  c.zapcountwas = c.zapcount;
  if (c.zapreverse == 0) {
    if (c.zapcount >= 5) {
      c.zapcount = 4;
      c.zapreverse = 1;
    } else {
      c.zapcount += 1;
    }
  } else if (c.zapcount <= 0) {
    c.zapcount = 1;
    c.zapreverse = 0;
  } else {
    c.zapcount -= 1;
  }
  return c;
}
// The phase after t ticks from a fresh load; the clock repeats every ten.
constexpr int phase_at(int t) {
  constexpr int cycle[10] = {0, 1, 2, 3, 4, 5, 4, 3, 2, 1};
  return cycle[((t % 10) + 10) % 10];
}

// A zapper stands on the cell of its path whose id is the phase.
constexpr bool zapper_at(int id, int phase) { return id == phase; }
// A squisher reaches over the cells whose id is at most the phase.
constexpr bool squisher_out(int id, int phase) { return id <= phase; }
// A sizzler of id 2 burns at phases 0, 2, 4; id 3 at 1, 3, 5; id 5 at 0, 1,
// 3, 5; any other id never.
constexpr bool sizzler_on(int id, int phase) {
  switch (id) {
    case 2: return phase == 0 || phase == 2 || phase == 4;
    case 3: return phase == 1 || phase == 3 || phase == 5;
    case 5: return phase == 0 || phase == 1 || phase == 3 || phase == 5;
    default: return false;
  }
}

// The bonus word Z A P P E R S. `word` is 0..7 while the letters come in
// order and 8 once the order is broken; a letter lands in one of seven
// places on the screen (0 "Z" .. 6 "S").
struct word_step {
  int word;
  int place;
};
constexpr int kWordComplete = 7, kWordBroken = 8;
constexpr word_step word_letter(unsigned char letter, int word, bool gotp1) {
  switch (letter) {
    case 'Z': return {word == 0 ? 1 : kWordBroken, 0};
    case 'A': return {word == 1 ? 2 : kWordBroken, 1};
    case 'P':
      if (word == 2) return {3, 2};
      if (word == 3) return {4, 3};
      return {kWordBroken, gotp1 ? 3 : 2};
    case 'E': return {word == 4 ? 5 : kWordBroken, 4};
    case 'R': return {word == 5 ? 6 : kWordBroken, 5};
    case 'S': return {word == 6 ? 7 : word, 6};
    default: return {word, -1};
  }
}
// Screen column (row 15) and redraw text of each place.
constexpr int word_column(int place) { return 69 + place; }
constexpr int word_text(int place) {
  constexpr int texts[7] = {231, 232, 233, 233, 234, 235, 236};
  return place >= 0 && place < 7 ? texts[place] : 0;
}
constexpr int kLetterExper = 20, kWordBonus = 500;

// Rewards of the endings and the pick-ups.
constexpr long kRescueExper = 600;
constexpr long kCaptureExper = 100000;
constexpr long kMissionDiamond = 75;

// The mission after a rescue: 1 to 15, then 2 to 15 again.
constexpr int next_mission(int currmiss) { return currmiss + 1 > kMaxMission ? 2 : currmiss + 1; }

// The key quest. An odd p_keyquest K (1..19) is the quest for colour K.
constexpr int kKeyQuestLayout = 75;
constexpr bool keyquest_running(int keyquest) { return keyquest >= 1 && keyquest <= 19 && keyquest % 2 == 1; }
// The key's colour while quest K loads, the colour of that key's droid
// doors; grey for any other value.
constexpr int keyquest_colour(int keyquest) { return keyquest_running(keyquest) ? key_pc_colour(keyquest) : 7; }
// The text shown when key K is taken (239 .. 248), 0 for another value.
constexpr int key_text(int keyquest) { return keyquest_running(keyquest) ? 238 + (keyquest + 1) / 2 : 0; }
// p_keyquest once the key is taken: K + 1, or unchanged.
constexpr int key_taken(int keyquest) { return keyquest_running(keyquest) ? keyquest + 1 : keyquest; }

// Where a map lies on the screen, by module: cell i is drawn at row
// startrow + i / length, column startcol + i % length + 1; the agent starts
// at (start_row, start_col), for a mission and a key quest on the entrance
// square just left of the map. (No step leaves a mission map southward, so
// the center's exit column plays no part here.)
struct map_geometry {
  int startrow, startcol, length, rows, cells, start_row, start_col;
};
constexpr map_geometry geometry_of(int module) {
  return module == MAP_LAIR ? map_geometry{1, 0, 54, 16, 864, 5, 2}
                            : map_geometry{4, 3, 48, 10, 480, 8, 3};
}
// The cell the first key of a mission or key quest steps onto from the
// entrance square: row 8, column 4 of the screen.
constexpr int kEntranceCell = 4 * 48;
