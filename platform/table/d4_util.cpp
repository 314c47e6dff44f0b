// Small helpers of the binding: bounded copies, trimming, number parsing
// and the day of the week.
#include <cstring>

#include "platform/table/d4.h"

// Copies at most n-1 bytes, as n includes the terminator: with n 4, "ABCDE" becomes "ABC". A null
// source gives an empty string.
void u4ncpy(char* to, const char* from, unsigned n) {
  if (!to || n == 0) return;
  if (!from) from = "";
  size_t k = strnlen(from, n - 1);
  // memmove keeps the copy right even when the two buffers overlap.
  std::memmove(to, from, k);
  to[k] = '\0';
}

void c4trim_n(char* text, int n) {
  if (!text || n <= 0) return;
  size_t len = strnlen(text, size_t(n));
  if (len == size_t(n)) {
    // No terminator inside the buffer: the last byte becomes one.
    len = size_t(n) - 1;
    text[len] = '\0';
  }
  while (len > 0 && text[len - 1] == ' ') text[--len] = '\0';
}

long c4atol(const char* text, int len) {
  if (!text) return 0;
  int i = 0;
  while (i < len && text[i] == ' ') ++i;
  bool neg = false;
  if (i < len && (text[i] == '-' || text[i] == '+')) neg = text[i++] == '-';
  long long v = 0;
  for (; i < len && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (v < 1000000000000000000LL) v = v * 10 + (text[i] - '0');
  }
  if (neg) v = -v;
  return long(v);
}

int c4atoi(const char* text, int len) {
  long v = c4atol(text, len);
  // Clamps instead of wrapping where long is wider than int: 3000000000 gives 2147483647.
  if (v > 2147483647L) return 2147483647;
  if (v < -2147483647L - 1) return -2147483647 - 1;
  return int(v);
}

int date4dow(const char* d) {
  if (!d) return 0;
  // A short string ends here too, since its terminator is not a digit.
  for (int i = 0; i < 8; ++i)
    if (d[i] < '0' || d[i] > '9') return 0;
  int y = c4atoi(d, 4), m = c4atoi(d + 4, 2), day = c4atoi(d + 6, 2);
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || m < 1 || m > 12 || day < 1) return 0;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (day > days[m - 1] + (m == 2 && leap ? 1 : 0)) return 0;
  // Sakamoto's method: 0 = Sunday.
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count with the year before, which puts the leap day last. For 20240229 yy
  // is 2023, and 2023 + 505 - 20 + 5 + 3 + 29 = 2545 leaves 4, returned as 5, Thursday.
  int yy = m < 3 ? y - 1 : y;
  int w = (yy + yy / 4 - yy / 100 + yy / 400 + t[m - 1] + day) % 7;
  return w + 1;
}
