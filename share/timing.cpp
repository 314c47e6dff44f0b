#include "share/timing.h"

#include <time.h>

#include "platform/door/od.h"
#include "share/seams.h"

long StartTimer() { return clock_ticks(); }

void WaitForTimerToElapse(long start, long ticks) {
  for (;;) {
    long now = clock_ticks();
    if (now < start || now > start + ticks) return;
    od_kernel();
    // A tick is 55 ms; polling a few times per tick keeps the wait's length
    // while leaving the processor to the other nodes.
    timespec nap{0, 5 * 1000 * 1000};
    nanosleep(&nap, nullptr);
  }
}

void pause(int count) {
  for (int i = 0; i <= count; ++i) {
    long start = StartTimer();
    od_disp_str(".");
    WaitForTimerToElapse(start, 1);
  }
}

void randomize() { random_seed(static_cast<unsigned>(clock_seconds())); }

int randnum(int n) {
  if (n < 1) return 1;
  return 1 + random_next() % n;
}
