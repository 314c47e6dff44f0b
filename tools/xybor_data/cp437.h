// Code page 437: the game's character set. Content is written in UTF-8 with
// the Unicode pictures of the CP437 characters (☺ for 1, ♦ for 4, ═ for 205);
// these helpers turn such text into CP437 bytes and back.
#pragma once

#include <string>

namespace xybor::content {

// The Unicode picture of CP437 byte b (0 shows as a blank).
char32_t cp437_picture(unsigned char b);

// The CP437 byte whose picture is c, or -1 when the code page lacks it.
int cp437_byte(char32_t c);

// Decodes one UTF-8 line into CP437 bytes. On a malformed sequence or a
// character the code page lacks, returns false and sets bad_column to the
// 1-based character column of the first offending character.
bool utf8_to_cp437(const std::string& utf8, std::string& out, int& bad_column);

// The UTF-8 text of CP437 bytes (for messages and tests).
std::string cp437_to_utf8(const std::string& bytes);

// Bytes that terminals act on or drop instead of showing their picture:
// NUL, ENQ (answered), bell, backspace, tab, line feed, form feed, carriage
// return, SO and SI (switch character sets), escape and DEL.
bool cp437_is_terminal_control(unsigned char b);

}  // namespace xybor::content
