// Index keys built from field bytes.
//
// Character key: the field's bytes, as long as the field (plain byte order).
// Numeric key: 8 bytes from the value as a big-endian IEEE double, the sign
// bit flipped for values >= 0 and every bit inverted for negatives, so that
// byte order is numeric order.
#pragma once

#include <cstdint>
#include <string>

namespace xtable {

std::string numeric_key(double value);
// The value of a numeric field's ASCII text; blank reads as 0.
double parse_numeric(const char* text, int len);
// Right-justified ASCII of value in a field of len with dec decimals; false
// when it does not fit (the field is then filled with '*', as xBase does).
bool format_numeric(double value, int len, int dec, char* out);
bool format_integer(long long value, int len, char* out);

}  // namespace xtable
