// The colour codes of the game's texts ("`b y`" and the like), read as the
// door kit reads them, and their ANSI form for the screens.
#pragma once

#include <string>

namespace xybor::content {

// The ANSI sequence that sets a PC attribute (foreground + 16 x background,
// 128 blinking).
std::string ansi_attribute(int attribute);

// Parses a colour code (the words between two backquotes) as the
// door kit does; returns false on a word that is no colour word.
bool parse_colour_spec(const std::string& words, int& attribute, std::string& bad_word);

// Checks the colour codes of one CP437 line: every backquote closed on the
// line, every word a colour word. Returns 0 when sound, else the 1-based
// column of the fault and its description in what.
int colour_code_fault(const std::string& line, std::string& what);

}  // namespace xybor::content
