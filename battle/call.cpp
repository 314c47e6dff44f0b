/*
 * Maps each battle operation number to its arena function; a challenge does nothing when no start
 * hook is registered, and any other number goes to unknown_operation.
 */
#include "battle/battle.h"

#include "share/fault.h"

void battlecall(int operation, int value) {
  switch (operation) {
    case BATTLE_LEAVE: battleend(BATTLE_END_LEFT); break;
    case BATTLE_REDRAW: redrawbattle(); break;
    case BATTLE_SETUP: battlesetup(); break;
    case BATTLE_TURN: battlemove(value); break;
    case BATTLE_CHALLENGE:
      if (challenge() != nullptr && challenge()->start != nullptr) challenge()->start();
      break;
    default: unknown_operation("battlecall", operation); break;
  }
}
