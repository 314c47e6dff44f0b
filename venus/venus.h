// The Venus encounter: once a day, on the zone map, Venus offers the agent a
// gift for 20 romance points (p_venus 1 while it can still happen today).
#pragma once

#include "core/standing.h"

// The whole encounter: VENUS0.ANS, the offer, the reward, the module redrawn.
void romance();
// Pays reward r (1 to 7; text 125 + r announces it) to the caller's agent
// and answers the line of the status box it changed.
standing_value venus_reward(int r);
// Whether a zone step brings Venus: the encounter still due today, the step
// count since the last battle reset and the battles left, in the game mode
// (1 short, 2 long).
bool venus_due(int venus, int moves, int battles_left, int game_mode);
// Registers the encounter between steps and the chief tester's "=".
void venus_register();
