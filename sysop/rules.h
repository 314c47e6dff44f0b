// The maintenance run's deletion rules and the reading of the game mode,
// apart from the tables so that each can be checked on its own.
#pragma once

#include "share/seams.h"

// An agent last refreshed on (month, day) is idle by a run on `today` when
// its month lies before this one and its day is at most today's, or across
// the turn of the year from December into January; an agent without
// experience always goes. The year is not looked at.
bool agent_expired(int month, int day, long exper, game_date today);
// How many of the oldest messages go so that the newest 100 stay.
long messages_to_drop(long count);
// News of an earlier month (a day after today's, except on the 1st) or more
// than two days old goes.
bool news_expired(int news_day, int today_day);
// The stored mode field read as a game mode: 2 long, anything else short (1).
int game_mode_of(int stored);
