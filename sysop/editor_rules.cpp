#include "sysop/editor_rules.h"

#include <cstring>

bool parse_whole(const char* text, long* value) {
  const char* p = text;
  while (*p == ' ') ++p;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  long long number = 0;
  int digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // The cap counts leading zeros too and keeps number far inside long long, so the 32-bit test
    // can wait until the sign is applied.
    if (++digits > 10) return false;
    number = number * 10 + (*p - '0');
  }
  while (*p == ' ') ++p;
  if (digits == 0 || *p != '\0') return false;
  if (negative) number = -number;
  if (number < -2147483648LL || number > 2147483647LL) return false;
  *value = static_cast<long>(number);
  return true;
}

value_range range_of(bound_kind kind, long low, long high, long life, long maxlife) {
  value_range r{low, high};
  if (kind == BOUND_UP_TO_MAXLIFE && maxlife < high) r.high = maxlife;
  // With a life of 50 and limits 1 to 1001, the maximum may be 50 to 1001.
  if (kind == BOUND_FROM_LIFE && life > low) r.low = life;
  // A record already out of step (life above its maximum, written by another
  // tool) still leaves a range to type into.
  if (r.low > r.high) r = value_range{low, high};
  return r;
}
