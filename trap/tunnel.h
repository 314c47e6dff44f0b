// The rules of the trap game's tunnel, apart from its screen so that a test
// can play a cycle with chosen dice. The tunnel lies on one screen row: the
// left wall at column left, the right wall at column right, the agent at
// column agent between them. The walls drift together one column a cycle,
// turn back at the screen's edges, and close in by one column every 100
// cycles, so that a game ends by cycle 3000.
#pragma once

enum { TRAP_RIGHT = 1, TRAP_LEFT = -1 };

struct tunnel {
  int left = 1;
  int right = 32;  // left + 31
  int agent = 17;  // left + 16
  int drift = TRAP_RIGHT;
  int cycles = 0;  // cycles since the tunnel last narrowed
};

// A key typed during a cycle: "4" one column left, "6" one right; any other
// key is dropped.
void tunnel_key(tunnel& t, int key);
// The walls' move of one cycle, with the two dice of the cycle (each 0..99):
// `turn` below 10 reverses the drift, otherwise both walls shift with it;
// `side` is read only when the tunnel narrows (below 50 the left wall moves
// in, otherwise the right one). Then the walls are kept between columns 1
// and 79. Answers true when the agent now stands on or beyond a wall.
bool tunnel_move(tunnel& t, int turn, int side);
// Whether the tunnel narrows on this cycle (the cycle that brings the
// counter to 100), so the caller knows to draw the second die.
bool tunnel_narrows(const tunnel& t);
