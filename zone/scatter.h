// Diamonds scattered on the zone map in memory: mode 1 the day's quota at a
// zone load, mode 2 ten more (and ten more on the quota) after a won
// battle. They lie in short horizontal runs that start at random free
// cells, and last until the next load of the zone.
#pragma once

enum { SCATTER_LOAD = 1, SCATTER_REWARD = 2 };
// The number of diamonds a battle's win adds.
enum { SCATTER_REWARD_COUNT = 10 };

void scatter_gleckles(int mode);
