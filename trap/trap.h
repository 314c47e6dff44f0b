// The trap game: now and then a step on the zone map drops the agent into a
// tunnel on one screen row (rows 6 to 24 of the screen), where it steers with
// "4" and "6" to stay between the drifting walls. Every cycle survived is a
// point; the score turns into experience and gleckles.
#pragma once

// Plays one game and returns its score; `best` (the agent's p_trapsc) is
// only shown. The caller puts the agent in module 0 while it runs.
long trap(long best);
// Moves the cursor n columns right without printing (n 1..99; nothing for
// n below 1), through the kit's emulation so that the local screen follows.
void SpaceRight(int n);

// One trap game for the caller's agent, its bonus paid: p_traplim - 1
// (never below 0), module 0 while the game runs, then experience and
// gleckles + score + bonus and the best score kept, back in the module the
// agent left (the zone map, unless the chief tester's "@" sprang it).
void hit_trap();
// The bonus of a score at a rank: 5 + score x (rank - 1) above rank 1, else 5.
long trap_bonus(long score, int rank);
// Whether a zone step springs the trap: traps left today, the step count
// since the last battle reset and the battles left, in the game mode
// (1 short, 2 long).
bool trap_due(int traps_left, int moves, int battles_left, int game_mode);

// Registers the trap event between steps and the chief tester's "@".
void trap_register();
