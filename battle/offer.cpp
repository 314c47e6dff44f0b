// The droid-battle offer on the zone map, made when the step count reaches
// the loop's dobattle: accepted, the battle starts; refused, it costs one
// of the day's battles and the count starts again.
#include "battle/battle.h"
#include "core/loop.h"
#include "core/modules.h"
#include "core/player.h"
#include "core/talk.h"
#include "scores/status.h"
#include "share/prompt.h"
#include "share/screen.h"

void battle_offer_step() {
  clearscreen(20);
  bottommenu();
  colormitem(12);
  talk(12, 18, 1);
  colormitem(14);
  if (yesorno(19, 44)) {
    assign_position();
    f4assign_int(p_module, MODULE_BATTLE);
    setmodule();
    return;
  }
  resetbattle();
  score_battles();
  clearset(18, 1);
  clearset(19, 1);
}
