/*
 * Tests the random number functions by swapping in a scripted generator and a fixed clock through
 * the seams. Tests of the real generator put the default back with a null source.
 */
#include <gtest/gtest.h>

#include <vector>

#include "share/seams.h"
#include "share/timing.h"

namespace {

// A generator that returns a script and records the seeds it is given.
std::vector<int> script;
size_t script_at = 0;
std::vector<unsigned> seeds;
void record_seed(unsigned value) { seeds.push_back(value); }
// Starts the script over when it runs out. The modulo needs a non-empty script, and SetUp does not
// fill it, so a test sets one before drawing.
int scripted_next() { return script[script_at++ % script.size()]; }
const random_source scripted{record_seed, scripted_next};

long fixed_seconds = 0;
game_date fixed_today() { return {1995, 10, 21}; }
long fixed_secs() { return fixed_seconds; }
long fixed_ticks() { return 0; }
const clock_source fixed_clock{fixed_today, fixed_secs, fixed_ticks};

// The sources are global, so TearDown puts the defaults back for whatever test runs next.
class Dice : public testing::Test {
 protected:
  void SetUp() override {
    script_at = 0;
    seeds.clear();
    set_random_source(&scripted);
    set_clock_source(&fixed_clock);
  }
  void TearDown() override {
    set_random_source(nullptr);
    set_clock_source(nullptr);
  }
};

// The table covers both ends of the range and the wrap: 32767 % 100 + 1 = 68, while 25 % 25 + 1
// starts again at 1.
TEST_F(Dice, RandnumIsOnePlusTheValueModuloN) {
  struct roll {
    int value, n, expected;
  };
  const roll rolls[] = {{0, 1, 1},    {32767, 1, 1},   {0, 100, 1},   {99, 100, 100},
                        {100, 100, 1}, {32767, 100, 68}, {24, 25, 25}, {25, 25, 1}};
  for (const roll& r : rolls) {
    script = {r.value};
    script_at = 0;
    EXPECT_EQ(randnum(r.n), r.expected) << "value " << r.value << " n " << r.n;
  }
}

TEST_F(Dice, RealGeneratorStaysWithinRange) {
  set_random_source(nullptr);
  random_seed(12345);
  for (int i = 0; i < 5000; ++i) {
    int v = randnum(100);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 100);
  }
  for (int i = 0; i < 5000; ++i) {
    int v = random_next();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
  }
}

TEST_F(Dice, RandomizeSeedsFromTheSecondsOfTheClock) {
  script = {0};
  fixed_seconds = 4711;
  randomize();
  fixed_seconds = 86399;
  randomize();
  // The scripted source stores each seed it receives, so this also proves that randomize seeds
  // exactly once per call.
  EXPECT_EQ(seeds, (std::vector<unsigned>{4711, 86399}));
}

TEST_F(Dice, SameSeedSameSequence) {
  set_random_source(nullptr);
  random_seed(99);
  std::vector<int> first;
  for (int i = 0; i < 20; ++i) first.push_back(random_next());
  random_seed(99);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(random_next(), first[i]);
}

}  // namespace
