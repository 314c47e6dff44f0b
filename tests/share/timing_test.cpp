#include <gtest/gtest.h>

#include "share/seams.h"
#include "share/timing.h"

namespace {

// A tick count that reads as the test sets it; every read is counted.
long tick_now = 0;
int tick_reads = 0;
game_date any_day() { return {1995, 10, 21}; }
long no_seconds() { return 0; }
long scripted_ticks() {
  ++tick_reads;
  return tick_now;
}
const clock_source ticking{any_day, no_seconds, scripted_ticks};

TEST(Timing, WaitsThatAreOverReturnAtOnce) {
  set_clock_source(&ticking);
  struct wait_case {
    const char* name;
    long start, ticks, now;
  };
  // Past start + ticks, or below start because the count restarted at
  // midnight: the first reading ends the wait, with no pass of the kit.
  const wait_case waits[] = {
      {"Elapsed", 1000, 1, 1002},
      {"LongElapsed", 1000, 18, 5000},
      {"MidnightRestart", 1573039, 18, 3},
      {"JustAfterMidnight", 1573039, 1, 0},
  };
  for (const wait_case& w : waits) {
    SCOPED_TRACE(w.name);
    tick_now = w.now;
    tick_reads = 0;
    WaitForTimerToElapse(w.start, w.ticks);
    EXPECT_EQ(tick_reads, 1);
  }
  EXPECT_EQ(StartTimer(), tick_now);
  set_clock_source(nullptr);
}

}  // namespace
