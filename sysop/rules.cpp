/*
 * Decides by stateless comparisons of plain numbers what a run deletes and which game mode a
 * stored value means.
 */
#include "sysop/rules.h"

bool agent_expired(int month, int day, long exper, game_date today) {
  if (exper == 0) return true;
  if (month < today.month && day <= today.day) return true;
  return today.month == 1 && month == 12 && day <= today.day;
}

long messages_to_drop(long count) { return count > 100 ? count - 100 : 0; }

bool news_expired(int news_day, int today_day) {
  if (today_day != 1 && news_day > today_day) return true;
  // On the 10th, day 8 stays and day 7 goes.
  return news_day < today_day - 2;
}

int game_mode_of(int stored) { return stored == 2 ? 2 : 1; }
