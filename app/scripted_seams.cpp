/*
 * Replaces the clock and random sources with ones driven by environment variables, part by part.
 * Installation saves the real clock functions first, then parses the variables, and hands over the
 * scripted sources last, since those fall back on the saved functions for whatever was not set.
 */
#include "app/scripted_seams.h"

#include <cstdlib>
#include <cstring>

#include "app/wait_report.h"
#include "share/seams.h"

namespace {

game_date scripted_date{};
bool date_set = false;
long scripted_time = 0;
bool time_set = false;
constexpr int max_values = 256;
int values[max_values];
int value_count = 0;
int value_next = 0;

clock_source real_clock{};

game_date scripted_today() {
  return date_set ? scripted_date : real_clock.today();
}
long scripted_seconds() { return time_set ? scripted_time : real_clock.seconds_of_day(); }
long real_ticks() { return real_clock.ticks(); }

void ignore_seed(unsigned) {}
// Cycles through the list. The modulo needs value_count above zero, which holds because this
// source is installed only when at least one value was read.
int next_value() {
  int v = values[value_next];
  value_next = (value_next + 1) % value_count;
  return v;
}

// Splits the number by division, and checks the day only against 31, whatever the month. A
// rejected text may still have written to out, so callers must go by the result.
bool parse_date(const char* text, game_date* out) {
  if (text == nullptr || std::strlen(text) != 8) return false;
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (*end != '\0' || v <= 0) return false;
  out->year = static_cast<int>(v / 10000);
  out->month = static_cast<int>(v / 100 % 100);
  out->day = static_cast<int>(v % 100);
  return out->month >= 1 && out->month <= 12 && out->day >= 1 && out->day <= 31;
}

}  // namespace

void install_scripted_seams() {
  report_waits_from_environment();
  // Keep the real functions for the parts that stay real.
  real_clock = {clock_today_real, clock_seconds_real, clock_ticks_real};
  date_set = parse_date(std::getenv("XYBOR_TEST_DATE"), &scripted_date);
  if (const char* t = std::getenv("XYBOR_TEST_TIME")) {
    scripted_time = std::strtol(t, nullptr, 10) % 86400;
    time_set = true;
  }
  if (const char* r = std::getenv("XYBOR_TEST_RANDOM")) {
    // Reading stops at the first entry that is not a number: "5,,7" yields only 5. Values past the
    // 256th are ignored.
    for (const char* p = r; *p != '\0' && value_count < max_values;) {
      char* end = nullptr;
      long v = std::strtol(p, &end, 10);
      if (end == p) break;
      // The mask keeps each value in 0..32767, so 32768 becomes 0 and -1 becomes 32767.
      values[value_count++] = static_cast<int>(v & 0x7FFF);
      p = *end == ',' ? end + 1 : end;
    }
  }
  static const clock_source scripted_clock{scripted_today, scripted_seconds, real_ticks};
  set_clock_source(&scripted_clock);
  if (value_count > 0) {
    static const random_source scripted_random{ignore_seed, next_value};
    set_random_source(&scripted_random);
  }
}
