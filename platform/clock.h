// The host's monotonic clock in milliseconds, for time-outs, waits and
// rates: it never jumps with the wall clock and says nothing of the date.
// One home for the platform layers, the servers and their tests; the game
// asks its own clock seam (share/seams.h) instead.
#pragma once

#include <time.h>

namespace platform {

inline long now_ms() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long>(ts.tv_sec) * 1000L + ts.tv_nsec / 1000000L;
}

// The same clock in microseconds, for the benchmarks' timings.
inline long now_us() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long>(ts.tv_sec) * 1000000L + ts.tv_nsec / 1000L;
}

}  // namespace platform
