// The two seams between the game and the host: the clock (today's date, the
// time of day, the tick count) and the random generator (values 0..32767).
// The program uses the real ones; a test build installs scripted ones so that
// dates, daily refreshes and dice are repeatable. Only this module reads the
// host clock or owns the generator state.
#pragma once

struct game_date {
  int year;   // four digits
  int month;  // 1..12
  int day;    // 1..31
};

struct clock_source {
  game_date (*today)();
  long (*seconds_of_day)();  // 0..86399
  long (*ticks)();           // 18.2 a second since midnight
};

struct random_source {
  void (*seed)(unsigned value);
  int (*next)();  // 0..32767
};

game_date clock_today();
long clock_seconds();
long clock_ticks();
void random_seed(unsigned value);
int random_next();

// The real clock, for a scripted source that keeps part of it real.
game_date clock_today_real();
long clock_seconds_real();
long clock_ticks_real();

// Replace a source; nullptr restores the real one.
void set_clock_source(const clock_source* source);
void set_random_source(const random_source* source);
