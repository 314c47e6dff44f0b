// What a caller's terminal sends for the keys a test types.
#pragma once

namespace harness::keys {

inline constexpr const char* enter = "\r";
inline constexpr const char* escape = "\x1b";
inline constexpr const char* backspace = "\b";
inline constexpr const char* up = "\x1b[A";
inline constexpr const char* down = "\x1b[B";
inline constexpr const char* right = "\x1b[C";
inline constexpr const char* left = "\x1b[D";
inline constexpr const char* home = "\x1b[H";
inline constexpr const char* end = "\x1b[F";
inline constexpr const char* page_up = "\x1b[5~";
inline constexpr const char* page_down = "\x1b[6~";

}  // namespace harness::keys
