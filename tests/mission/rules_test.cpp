// The rules of the mission maps that hold without a screen: the phase
// clock and the hazards it drives, the bonus word, the key quest and the
// order of the missions.
#include <gtest/gtest.h>

#include <string>

#include "mission/rules.h"

namespace {

TEST(PhaseClock, RunsUpToFiveAndBackDownToZeroFromAFreshLoad) {
  const int expected[] = {1, 2, 3, 4, 5, 4, 3, 2, 1, 0, 1, 2, 3};
  phase_clock c;
  int before = 0;
  for (int t = 0; t < 13; ++t) {
    c = clock_tick(c);
    SCOPED_TRACE(t + 1);
    EXPECT_EQ(c.zapcount, expected[t]);
    EXPECT_EQ(c.zapcountwas, before);
    EXPECT_EQ(phase_at(t + 1), expected[t]);
    before = c.zapcount;
  }
}

TEST(PhaseClock, AClockLeftCountingDownStillRunsTheSameFromZero) {
  // A load resets the phase but a clock that was counting down turns at 0.
  phase_clock c{0, 1, 1};
  c = clock_tick(c);
  EXPECT_EQ(c.zapcount, 1);
  EXPECT_EQ(c.zapreverse, 0);
}

TEST(Hazards, WhenEachHurtsByIdAndPhase) {
  struct row {
    const char* hazard;
    int id;
    const char* phases;  // phases 0..5: x hurts, . does not
  };
  const row rows[] = {
      {"zapper", 0, "x....."}, {"zapper", 3, "...x.."}, {"zapper", 5, ".....x"},
      {"squisher", 1, ".xxxxx"}, {"squisher", 3, "...xxx"}, {"squisher", 5, ".....x"},
      {"sizzler", 2, "x.x.x."}, {"sizzler", 3, ".x.x.x"}, {"sizzler", 5, "xx.x.x"},
      {"sizzler", 1, "......"}, {"sizzler", 4, "......"}, {"sizzler", 0, "......"},
  };
  for (const row& r : rows) {
    std::string got;
    for (int phase = 0; phase <= 5; ++phase) {
      const std::string h = r.hazard;
      const bool on = h == "zapper" ? zapper_at(r.id, phase)
                      : h == "squisher" ? squisher_out(r.id, phase)
                                        : sizzler_on(r.id, phase);
      got += on ? 'x' : '.';
    }
    EXPECT_EQ(got, r.phases) << r.hazard << " id " << r.id;
  }
}

// The letters as the game takes them: the progress, each letter's colour
// (g green, r red) and whether the bonus is paid.
struct word_result {
  int word;
  std::string colours;
  bool bonus;
};
word_result take(const std::string& letters) {
  word_result r{0, "", false};
  bool gotp1 = false;
  for (char l : letters) {
    const int before = r.word;
    const word_step s = word_letter(static_cast<unsigned char>(l), r.word, gotp1);
    r.word = s.word;
    if (s.place == 2) gotp1 = true;
    r.colours += r.word == kWordBroken ? 'r' : 'g';
    if (r.word == kWordComplete && before != kWordComplete) r.bonus = true;
  }
  return r;
}

TEST(BonusWord, InOrderPaysOutOfOrderTurnsRed) {
  struct row {
    const char* letters;
    int word;
    const char* colours;
    bool bonus;
  };
  const row rows[] = {
      {"ZAPPERS", 7, "ggggggg", true},
      {"ZAPEPRS", 8, "gggrrrr", false},  // E before the second P
      {"AZ", 8, "rr", false},
      {"SZAPPER", 6, "gggggg" "g", false},  // an early S leaves the progress; the word cannot end
      {"ZAPPESR", 6, "ggggggg", false},  // an S out of order keeps the progress; the word cannot end
      {"PP", 8, "rr", false},
  };
  for (const row& r : rows) {
    const word_result got = take(r.letters);
    EXPECT_EQ(got.word, r.word) << r.letters;
    EXPECT_EQ(got.colours, r.colours) << r.letters;
    EXPECT_EQ(got.bonus, r.bonus) << r.letters;
  }
}

TEST(BonusWord, TheTwoPsTakeTheirOwnPlaces) {
  EXPECT_EQ(word_letter('P', 2, false).place, 2);
  EXPECT_EQ(word_letter('P', 3, true).place, 3);
  // Out of order: the first P's place unless it is taken already.
  EXPECT_EQ(word_letter('P', 0, false).place, 2);
  EXPECT_EQ(word_letter('P', 8, true).place, 3);
  EXPECT_EQ(word_column(0), 69);
  EXPECT_EQ(word_column(6), 75);
  EXPECT_EQ(word_text(3), 233);
}

TEST(Scoring, MissionsRunOneToFifteenThenTwoToFifteen) {
  const int from[] = {1, 2, 14, 15};
  const int to[] = {2, 3, 15, 2};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(next_mission(from[i]), to[i]) << from[i];
}

TEST(Scoring, KeyQuestTextsColoursAndHandBack) {
  struct row {
    int keyquest, text, colour, after;
  };
  const row rows[] = {{1, 239, 4, 2},   {3, 240, 10, 4}, {5, 241, 9, 6},   {7, 242, 3, 8},
                      {9, 243, 13, 10}, {11, 244, 15, 12}, {13, 245, 6, 14}, {15, 246, 2, 16},
                      {17, 247, 1, 18}, {19, 248, 11, 20},
                      // no quest running: nothing shown, nothing changed, a fixed grey key
                      {0, 0, 7, 0},     {2, 0, 7, 2},    {20, 0, 7, 20},   {21, 0, 7, 21}, {-1, 0, 7, -1}};
  for (const row& r : rows) {
    EXPECT_EQ(key_text(r.keyquest), r.text) << r.keyquest;
    EXPECT_EQ(keyquest_colour(r.keyquest), r.colour) << r.keyquest;
    EXPECT_EQ(key_taken(r.keyquest), r.after) << r.keyquest;
  }
}

TEST(Colours, GlyphsLoadInTheirColours) {
  struct row {
    unsigned char glyph;
    int foreground, background;
  };
  const row rows[] = {{MG_PERSON, 2, 0},   {MG_HEART, 4, 0},   {MG_DIAMOND, 5, 0}, {MG_ESCAPE, 15, 0},
                      {MG_SCUBA, 7, 0},    {MG_FLOPPY, 14, 0}, {MG_SQUISHD, 4, 8}, {MG_ELECTRIC, 4, 8},
                      {'#', 2, 2},         {'Z', 3, 0},        {MG_WATER, 9, 0},   {MG_COMP1, 15, 8},
                      {205, 13, 0},        {206, 1, 0},        {MG_CLUB, 2, 0},    {219, 1, 0}};
  for (const row& r : rows) {
    const glyph_colour c = mission_colour(r.glyph);
    EXPECT_EQ(c.foreground, r.foreground) << int(r.glyph);
    EXPECT_EQ(c.background, r.background) << int(r.glyph);
  }
}

}  // namespace
