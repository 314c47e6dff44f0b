// Code page 437, the character set of the game's text, and its translation
// to UTF-8 for terminals that speak Unicode. Every byte has a picture: the
// control range 1-31 and 127 are the PC's glyphs (☺ ♥ ♦ ...), byte 0 shows
// as a blank.
#pragma once

#include <string>

namespace od {

char32_t cp437_unicode(unsigned char byte);
// Appends the UTF-8 form of the glyph for byte.
void append_utf8_glyph(std::string& out, unsigned char byte);
// Appends the UTF-8 encoding of a code point.
void append_utf8(std::string& out, char32_t cp);

}  // namespace od
