/*
 * Applies keys and dice to the tunnel; only tunnel_move tests for a hit, so keys go first.
 */
#include "trap/tunnel.h"

void tunnel_key(tunnel& t, int key) {
  if (key == '4') t.agent -= 1;
  else if (key == '6') t.agent += 1;
}

bool tunnel_narrows(const tunnel& t) { return t.cycles + 1 == 100; }

bool tunnel_move(tunnel& t, int turn, int side) {
  if (turn < 10) {
    t.drift = -t.drift;
  } else {
    t.left += t.drift;
    t.right += t.drift;
  }
  t.cycles += 1;
  if (t.cycles == 100) {
    t.cycles = 0;
    if (side < 50) t.left += 1;
    else t.right -= 1;
  }
  // Undoes the step past the edge, keeping the width: right 80 returns to 79 and left 49 to 48.
  if (t.left < 1) {
    t.drift = TRAP_RIGHT;
    t.left += 1;
    t.right += 1;
  } else if (t.right > 79) {
    t.drift = TRAP_LEFT;
    t.left -= 1;
    t.right -= 1;
  }
  return t.agent <= t.left || t.agent >= t.right;
}
