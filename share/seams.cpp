/*
 * Calls for time and dice go through clock_now and random_now, which point at tables of functions
 * and start at the real ones. Installing a source stores only the pointer, so the table must
 * outlive its use. The functions ending in _real bypass the pointers, so a scripted clock can call
 * them without calling itself.
 */
#include "share/seams.h"

#include <chrono>
#include <ctime>

namespace {

game_date real_today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// Milliseconds since local midnight.
long long real_ms_of_day() {
  using namespace std::chrono;
  // One reading supplies both the seconds and the milliseconds, so they cannot fall on different
  // sides of a second.
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  long long ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  return (local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec) * 1000LL + ms;
}

long real_seconds() { return static_cast<long>(real_ms_of_day() / 1000); }

// The PC's timer ran at 1193182 / 65536 Hz, about 18.2 ticks a second.
long real_ticks() { return static_cast<long>(real_ms_of_day() * 1193182LL / 65536000LL); }

// A linear congruential generator with the 15-bit output of the classic C
// libraries; any generator of 0..32767 serves the game.
unsigned long generator_state = 1;
void real_seed(unsigned value) { generator_state = value; }
int real_next() {
  // Bits 16 to 30 become the result, as the low bits repeat in short cycles. Seed 1 gives state
  // 22695478 and the value 346.
  generator_state = generator_state * 22695477UL + 1UL;
  return static_cast<int>((generator_state >> 16) & 0x7FFF);
}

const clock_source real_clock{real_today, real_seconds, real_ticks};
const random_source real_random{real_seed, real_next};
const clock_source* clock_now = &real_clock;
const random_source* random_now = &real_random;

}  // namespace

game_date clock_today_real() { return real_today(); }
long clock_seconds_real() { return real_seconds(); }
long clock_ticks_real() { return real_ticks(); }

game_date clock_today() { return clock_now->today(); }
long clock_seconds() { return clock_now->seconds_of_day(); }
long clock_ticks() { return clock_now->ticks(); }
void random_seed(unsigned value) { random_now->seed(value); }
// The mask holds an installed source to 0..32767 too.
int random_next() { return random_now->next() & 0x7FFF; }

void set_clock_source(const clock_source* source) { clock_now = source ? source : &real_clock; }
void set_random_source(const random_source* source) { random_now = source ? source : &real_random; }
