// The yardstick of the output benchmarks: the least bytes a terminal needs
// to go from the screen it shows to another screen, in one emulation.
//
// It is found by search over every way to write a screen row by row with
// the codes of the emulation (platform/door's Codes): cursor motion of any
// kind (absolute, relative, CR, BS, line feed only right after CR, since a
// bridge may turn LF into CR LF), rewriting cells a motion would skip,
// attribute changes, erase to the end of a line, one erase of the screen at
// the start, and AVATAR's repeat code. Blanks of the same background (and
// blink) count as equal. Not in the model: scrolling, and writing a row's
// cells out of order; a game step, door or screen needs neither.
//
// Use: take the terminal before an action from the kit's encoder (what the
// caller's screen shows, the cursor and the attribute in force), run the
// action until the kit has sent its bytes, then compare the bytes sent with
// least_bytes(before, kit().shadow, remote).
#pragma once

#include <cstddef>

#include "platform/door/emulation.h"
#include "platform/door/encoder.h"
#include "platform/door/shadow.h"

namespace bench {

// What a terminal shows and where it stands.
struct Terminal {
  od::Cell cells[od::kCallerRows][od::kCols];
  bool cursor_known = false;
  int row = 1, col = 1;
  int attr = -1;  // in force; -1 unknown
};

// The screen as the shadow has it, the cursor at the shadow's, the given
// attribute in force.
Terminal terminal_of(const od::Shadow& screen, int attr = -1);
// The screen as an encoder knows its terminal shows it.
Terminal terminal_of(const od::Encoder& encoder);

struct Remote {
  od::Emulation emulation = od::Emulation::ansi;  // ansi or avatar
  bool utf8 = false;
};

// The least bytes that make a terminal showing `before` show `after` (the
// caller's 24 rows) with the cursor where `after` has it.
std::size_t least_bytes(const Terminal& before, const od::Shadow& after, Remote remote);

// bytes / least, 1 when both are 0 and a large number when only least is.
double ratio(std::size_t bytes, std::size_t least);

}  // namespace bench
