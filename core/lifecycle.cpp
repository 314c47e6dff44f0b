// The agent between logins: life reload, the battle counter, looking up
// other agents and the save at exit.
#include <cstring>

#include "core/loop.h"
#include "core/move.h"
#include "core/player.h"
#include "core/standing.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "share/prompt.h"
#include "share/screen.h"
#include "share/timing.h"
#include "share/world.h"

void lifeload() {
  int capsules = f4int(p_lifecaps);
  int missing = f4int(p_maxlife) - f4int(p_life);
  if (capsules == 0 || missing == 0) {
    talk(capsules == 0 ? 10 : 11, 21, 1);
    anykey();
    clearset(21, 1);
    bottommenu();
    return;
  }
  if (capsules >= missing) {
    f4assign_int(p_lifecaps, capsules - missing);
    f4assign_int(p_life, f4int(p_life) + missing);
  } else {
    f4assign_int(p_life, f4int(p_life) + capsules);
    f4assign_int(p_lifecaps, 0);
  }
  show_standing(STANDING_LIFE);
}

void resetbattle() {
  randomize();
  dobattle = 20 + randnum(25) + randnum(25);
  movecounter = 0;
  const module_spends spends = current_module().spends;
  if (spends == SPENDS_CHALLENGE)
    f4assign_int(p_challs, f4int(p_challs) - 1);
  else if (spends == SPENDS_BATTLE)
    f4assign_int(p_battle, f4int(p_battle) - 1);
}

int lookagent() {
  colormitem(14);
  clearscreen(17);
  talk(55, 17, 1);
  input_field(17, 29, 12);
  colormitem(15);
  char alias[13] = "";
  od_input_str(alias, 12, ' ', 'z');
  od_clr_line();
  d4tag_select(players, p_aliastag);
  d4top(players);
  if (alias[0] != '\0' && d4seek(players, alias) == r4found) return 0;
  talk(56, 17, 1);
  seekplayer();
  anykey();
  return 1;
}

void save_player() {
  if (players == nullptr || p_name == nullptr) return;
  if (seekplayer() != r4found) return;
  const module_resume resume = current_module().resume;
  if (resume == RESUME_ZONE_CELL) {
    // The position is known only once a zone was set up in this run; an
    // exit before that (during login) keeps the stored cell.
    if (previouszone != 0 && length == ZONE_LENGTH) {
      keep_inward(crow, ccol);
      assign_position();
    }
  } else if (resume == RESUME_ZONE) {
    f4assign_int(p_module, MODULE_ZONE);
  }
  f4assign_int(p_node, 0);
  f4assign_long(p_phonenum, 0);
  flushplayer();
}
