// The door log (LogFileName, DOOR.LOG by default): one dated line an event,
// appended by every node. What goes into a line is made safe first: text
// from drop files and configuration can hold anything.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace od {

// The longest text one log line keeps; a longer one is cut and says so.
constexpr size_t kLogTextMax = 400;

// text as a log line may hold it: control bytes (ESC, BEL, line ends...),
// which would act on the terminal of a sysop reading the log, become caret
// pairs (^[, ^G, ^?), and text past `max` bytes is cut with a note of how
// much was left out.
std::string log_safe(std::string_view text, size_t max = kLogTextMax);

}  // namespace od
