/*
 * Converts numbers between field text, doubles and index keys, keeping no state between calls.
 * Parsing tries an exact whole-number path before strtod, and text that does not start with a
 * number yields 0. Formatting goes through a local buffer because snprintf adds a terminator, for
 * which the field has no room.
 */
#include "platform/table/key.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace xtable {

std::string numeric_key(double value) {
  if (value == 0) value = 0;  // -0 and 0 are one key
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  // 1.0 is 3FF0... and becomes BFF0...; -1.0 is BFF0... and becomes 400F..., so it sorts first.
  // Inverting all bits also puts -2.0 (3FFF...) before -1.0.
  if (value >= 0)
    bits ^= 0x8000000000000000ull;
  else
    bits = ~bits;
  std::string k(8, '\0');
  for (int i = 0; i < 8; ++i) k[size_t(i)] = char(bits >> (56 - 8 * i));
  return k;
}

double parse_numeric(const char* text, int len) {
  // A whole number (blanks, a sign, up to 15 digits, blanks) is exact as
  // it stands; anything else is read by strtod.
  {
    int i = 0;
    while (i < len && text[i] == ' ') ++i;
    const bool negative = i < len && text[i] == '-';
    if (i < len && (text[i] == '-' || text[i] == '+')) ++i;
    const int digits_at = i;
    // Reading stops after sixteen digits: enough to send the text on to strtod, and too few to
    // overflow v.
    long long v = 0;
    while (i < len && i - digits_at < 16 && text[i] >= '0' && text[i] <= '9') v = v * 10 + (text[i++] - '0');
    const int digits = i - digits_at;
    while (i < len && text[i] == ' ') ++i;
    if (i == len && digits > 0 && digits <= 15) return negative ? -double(v) : double(v);
  }
  char buf[64];
  int n = 0;
  for (int i = 0; i < len && n < 63; ++i) {
    char c = text[i];
    if (c == ' ' || c == '\0') continue;
    if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E')
      buf[n++] = c;
    else
      break;
  }
  buf[n] = '\0';
  if (n == 0) return 0;
  double v = std::strtod(buf, nullptr);
  return std::isfinite(v) ? v : 0;
}

bool format_numeric(double value, int len, int dec, char* out) {
  char buf[400];
  if (!std::isfinite(value)) value = 0;
  int n = std::snprintf(buf, sizeof buf, "%*.*f", len, dec, value);
  // 1234.5 with len 6 and dec 2 needs seven characters, so the field gets asterisks.
  if (n < 0 || n > len) {
    std::memset(out, '*', size_t(len));
    return false;
  }
  std::memcpy(out, buf, size_t(len));
  return true;
}

bool format_integer(long long value, int len, char* out) {
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%*lld", len, value);
  if (n < 0 || n > len) {
    std::memset(out, '*', size_t(len));
    return false;
  }
  std::memcpy(out, buf, size_t(len));
  return true;
}

}  // namespace xtable
