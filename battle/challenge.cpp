// The other agent as the opponent: its figure, life and zapper read from
// its `players` record at the start of a challenge, and its walking poses.
#include "battle/challenge.h"

#include "battle/battle.h"
#include "battle/rules.h"
#include "center/store.h"
#include "core/code.h"
#include "core/loop.h"
#include "core/modules.h"
#include "core/move.h"
#include "core/player.h"
#include "platform/door/od.h"

char challengee[13] = "";
char challengee_name[37] = "";
int shots2 = 0;

namespace {

// A zapper of strength s is fought as the droid level 7 x s: its volleys
// and its shot glyph follow from that level (battle/rules.h).
constexpr int kLevelPerStrength = 7;

// The keypad key whose pose the opponent takes for its direction of move:
// down, right, up, left. Any other direction keeps the glyphs it has.
int pose_key(int direction) {
  switch (direction) {
    case 1: return 2;
    case 2: return 6;
    case 3: return 8;
    case 4: return 4;
    default: return 0;
  }
}

}  // namespace

void fillchallengee(int key) {
  unsigned char glyphs[9];
  if (!battle_rules::pose(key, battlecount, glyphs)) return;
  for (int cell = 0; cell < 9; ++cell) {
    droid[cell].glyph[0] = static_cast<char>(glyphs[cell]);
    droid[cell].glyph[1] = '\0';
  }
}

void challenge_pose(int direction) { fillchallengee(pose_key(direction)); }

void challenge_setup_figure() { fillchallengee(5); }

void loadchallengee() {
  docolors();
  openstore();
  wear_armour(droid);
  zapper_strength(&shots2);
  closestore();
  difficulty = kLevelPerStrength * shots2;
  droidlife = droidlifeprev = f4int(p_life);
  field_text(p_alias, challengee, sizeof challengee);
  field_text(p_name, challengee_name, sizeof challengee_name);
  // The caller's own record from here on; without it there is nobody to
  // fight for, and nothing is written into the other agent's record.
  if (seekplayer() != r4found) return;
  assign_position();
  f4assign_int(p_module, MODULE_CHALLENGE);
  setmodule();
  agentwarn();
}
