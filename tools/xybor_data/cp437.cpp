#include "tools/xybor_data/cp437.h"

#include <unordered_map>

#include "platform/door/cp437.h"

namespace xybor::content {
namespace {


const std::unordered_map<char32_t, unsigned char>& reverse_table() {
  static const std::unordered_map<char32_t, unsigned char> table = [] {
    std::unordered_map<char32_t, unsigned char> t;
    // Byte 0 has no picture of its own; a blank always means 32.
    for (int b = 1; b < 256; ++b) {
      const auto byte = static_cast<unsigned char>(b);
      t.emplace(cp437_picture(byte), byte);
    }
    // Common look-alikes that editors produce for the same pictures.
    t.emplace(U'\u03bc', 0xE6);  // Greek mu for the micro sign
    t.emplace(U'\u00df', 0xE1);  // sharp s for beta
    t.emplace(U'\u2211', 0xE4);  // n-ary sum for sigma
    t.emplace(U'\u03a9', 0xEA);  // Greek omega (already), kept for clarity
    t.emplace(U'\u2126', 0xEA);  // ohm sign
    t.emplace(U'\u2205', 0xED);  // empty set for phi
    t.emplace(U'\u2208', 0xEE);  // element-of for epsilon
    t.emplace(U'\u00b5', 0xE6);
    return t;
  }();
  return table;
}

// Decodes one UTF-8 character at s[i]; returns the number of bytes used, or
// 0 for a malformed sequence.
int decode_one(const std::string& s, size_t i, char32_t& c) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  int n;
  if (b0 < 0x80) { c = b0; return 1; }
  if ((b0 & 0xE0) == 0xC0) { c = b0 & 0x1F; n = 2; }
  else if ((b0 & 0xF0) == 0xE0) { c = b0 & 0x0F; n = 3; }
  else if ((b0 & 0xF8) == 0xF0) { c = b0 & 0x07; n = 4; }
  else return 0;
  if (i + n > s.size()) return 0;
  for (int k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  // Overlong forms and surrogates are not text.
  if ((n == 2 && c < 0x80) || (n == 3 && c < 0x800) || (n == 4 && c < 0x10000) ||
      (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
    return 0;
  return n;
}


}  // namespace

char32_t cp437_picture(unsigned char b) { return od::cp437_unicode(b); }

int cp437_byte(char32_t c) {
  // Plain ASCII text stands for itself; its control characters have no
  // place in content (a tab or an escape in a map is a mistake).
  if (c >= 0x20 && c < 0x7F) return static_cast<int>(c);
  if (c < 0x20 || c == 0x7F) return -1;
  const auto& t = reverse_table();
  auto it = t.find(c);
  return it == t.end() ? -1 : it->second;
}

bool utf8_to_cp437(const std::string& utf8, std::string& out, int& bad_column) {
  out.clear();
  int column = 0;
  for (size_t i = 0; i < utf8.size();) {
    ++column;
    char32_t c = 0;
    const int n = decode_one(utf8, i, c);
    if (n == 0) { bad_column = column; return false; }
    const int b = cp437_byte(c);
    if (b < 0) { bad_column = column; return false; }
    out += static_cast<char>(b);
    i += n;
  }
  return true;
}

std::string cp437_to_utf8(const std::string& bytes) {
  std::string out;
  for (unsigned char b : bytes) od::append_utf8_glyph(out, b);
  return out;
}

bool cp437_is_terminal_control(unsigned char b) {
  switch (b) {
    case 0: case 5: case 7: case 8: case 9: case 10: case 12: case 13: case 14: case 15: case 27: case 127:
      return true;
    default:
      return false;
  }
}

}  // namespace xybor::content
