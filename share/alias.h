// The form of an agent's alias, one home for the login that makes it and the
// agent editor that changes it. An alias is 2 to 12 characters from blank to
// "z" except the backquote and the at sign: it is printed on every other
// agent's screens (rankings, news, messages), and the door kit reads those
// two characters as colour codes wherever they are printed. It has no blank
// at either end: the stored field pads it with trailing blanks, and a
// leading one would make it look like another agent's alias on every screen
// while the store tells the two apart. Header-only.
#pragma once

#include <cstring>

inline constexpr int ALIAS_MIN = 2;
inline constexpr int ALIAS_MAX = 12;
// The range and the refused characters, as the kit's input takes them
// (od_input_str_except(text, ALIAS_MAX, ALIAS_LOWEST, ALIAS_HIGHEST, ALIAS_REFUSED)).
inline constexpr char ALIAS_LOWEST = ' ';
inline constexpr char ALIAS_HIGHEST = 'z';
inline constexpr const char* ALIAS_REFUSED = "`@";

// Takes the blanks off both ends of a typed alias, in place.
inline void alias_trim(char* alias) {
  size_t n = std::strlen(alias);
  while (n > 0 && alias[n - 1] == ' ') alias[--n] = '\0';
  size_t lead = 0;
  while (alias[lead] == ' ') ++lead;
  if (lead > 0) std::memmove(alias, alias + lead, n - lead + 1);
}

// What keeps `alias`, trailing blanks aside, from the form above: its
// length, a character outside the range or refused, or a blank first
// (told in that order when there are more). A name of the same form that
// is no alias may be given a longer bound in `longest`.
enum class AliasFault { none, length, character, leading_blank };

inline AliasFault alias_fault(const char* alias, size_t longest = ALIAS_MAX) {
  size_t n = std::strlen(alias);
  while (n > 0 && alias[n - 1] == ' ') --n;
  if (n < static_cast<size_t>(ALIAS_MIN) || n > longest) return AliasFault::length;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(alias[i]);
    if (c < static_cast<unsigned char>(ALIAS_LOWEST) || c > static_cast<unsigned char>(ALIAS_HIGHEST) ||
        std::strchr(ALIAS_REFUSED, c) != nullptr)
      return AliasFault::character;
  }
  return alias[0] == ' ' ? AliasFault::leading_blank : AliasFault::none;
}

// True when `alias`, trailing blanks aside, has the form above.
inline bool alias_well_formed(const char* alias) { return alias_fault(alias) == AliasFault::none; }
