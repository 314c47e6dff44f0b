// Mission life, hearts and the bonus word.
#include "core/loop.h"
#include "core/modules.h"
#include "core/move.h"
#include "core/player.h"
#include "core/talk.h"
#include "mission/mission.h"
#include "platform/door/od.h"
#include "scores/status.h"
#include "share/prompt.h"
#include "share/screen.h"

namespace {

int* letter_flag(int place) {
  static int* const flags[7] = {&gotz, &gota, &gotp1, &gotp2, &gote, &gotr, &gots};
  return place >= 0 && place < 7 ? flags[place] : nullptr;
}

}  // namespace

// With n at 1, the hits at 3 and 2 lives leave 2 and 1. The third finds m_life 1, not above n, so
// it skips the subtraction and ends the map through leave_mission. A caller that goes on to draw
// must first check that the map is still being played, as the fence step in do_mission does.
void zapped(int n) {
  if (m_life > n) {
    m_life -= n;
    ouch();
    score_mlife();
    return;
  }
  od_set_attrib(132);
  talk2(237, 17, 1);
  anykey();
  leave_mission();
}

int heart_f() {
  // At full life the 0 tells do_mission to leave the heart on the map for a later visit.
  if (m_life >= kMissionLife) return 0;
  m_life += 1;
  score_mlife();
  return 1;
}

void score_mlife() {
  colormitem(14);
  od_set_cursor(14, 56);
  if (f4int(p_module) == MAP_KEYQUEST) {
    od_printf("Key Quest Life:    %1d/%1d", m_life, kMissionLife);
  } else {
    od_printf("Mission Life:      %1d/%1d", m_life, kMissionLife);
    od_set_cursor(15, 56);
    od_printf("Secret Code: ");
  }
}

void bonusword() {
  missioncell& cell = mission[m_num];
  const int before = word;
  const word_step step =
      word_letter(static_cast<unsigned char>(cell.glyph[0]), word, gotp1 == 1);
  // This must come before the flag is set: letter_flag gives nullptr for a negative place, and the
  // result is dereferenced unchecked.
  if (step.place < 0) return;
  word = step.word;
  *letter_flag(step.place) = 1;
  od_set_cursor(15, word_column(step.place));
  colormitem(word == kWordBroken ? 4 : 2);
  od_disp_str(cell.glyph);
  f4assign_long(p_exper, f4long(p_exper) + kLetterExper);
  cell.print = PRINT_TAKEN;
  // Only the letter that completes the word pays; a map with a second "S"
  // cannot pay twice.
  if (word == kWordComplete && before != kWordComplete) bonus(kWordBonus);
  stat_values();
}

void bonus(long n) {
  colormitem(14);
  colorback(8);
  talk(228, 17, 1);
  od_printf("%ld", n);
  colorback(0);
  f4assign_long(p_exper, f4long(p_exper) + n);
  score_exper();
  anykey();
}

// Puts the collected letters back after redrawmiss has cleared the screen; their map cells are
// PRINT_TAKEN and draw only as blanks.
void got_em() {
  for (int place = 0; place < 7; ++place)
    if (*letter_flag(place) == 1) talk2(word_text(place), 15, word_column(place));
}
