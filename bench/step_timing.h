// The clock and the key-to-screen timing of the benchmarks that walk a real
// program under a pseudo-terminal (header-only).
#pragma once

#include <string>

#include "platform/clock.h"
#include "tests/harness/pty_program.h"

namespace bench {

using platform::now_us;

// Microseconds from the key to the last byte of the answer, once the
// caller's figure (☻) stands at (row, col) with the cursor back at the
// command line and 5 ms have passed without output; -1 when it never came.
// The output is read without waiting, so each byte's time is seen.
inline long timed_key(harness::PtyProgram& g, char key, int row, int col) {
  const std::size_t before = g.output().size();
  const long start = now_us();
  g.type(std::string(1, key));
  std::size_t seen = g.output().size();
  long last = seen != before ? now_us() : start;
  for (;;) {
    g.wait_quiet(0, 50);
    const long t = now_us();
    if (g.output().size() != seen) {
      seen = g.output().size();
      last = t;
    }
    const harness::Screen& s = g.screen();
    const bool shown = s.cell(row, col).ch == U'☻' && s.cursor_row() == 22 && s.cursor_col() == 1;
    if (seen != before && shown && t - last > 5000) break;
    if (t - start > 10000000) return -1;
  }
  return last - start;
}

}  // namespace bench
