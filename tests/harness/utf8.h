// UTF-8 in and out, for the screen's text and the code page tables.
#pragma once

#include <string>
#include <string_view>

namespace harness {

void append_utf8(std::string& out, char32_t ch);
// Decodes the character at `pos` and moves past it; a malformed sequence
// reads as U+FFFD and moves one byte on, so any input ends.
char32_t next_utf8(std::string_view text, std::size_t& pos);

}  // namespace harness
