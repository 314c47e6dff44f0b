// The command loop: one key at a time, acted on by the agent's module.
#include "core/loop.h"

#include <cctype>
#include <cstring>

#include "center/center.h"
#include "core/code.h"
#include "core/move.h"
#include "core/player.h"
#include "core/startup.h"
#include "core/talk.h"
#include "mission/mission.h"
#include "platform/door/od.h"
#include "scores/scores.h"
#include "share/prompt.h"
#include "share/screen.h"
#include "share/tester.h"
#include "share/timing.h"
#include "sysop/maint.h"
#include "zone/zone.h"

int movecounter = 0;
int dobattle = 0;
int doroam = 0;
int previouszone = 0;

bool battle_module(int module) {
  return module == MODULE_BATTLE || module == MODULE_DOORBATTLE || module == MODULE_CHALLENGE;
}

bool mission_module(int module) {
  return module == MODULE_MISSION || module == MODULE_LAIR || module == MODULE_KEYQUEST;
}

void setmodule() {
  flushplayer();
  switch (f4int(p_module)) {
    case MODULE_CENTER:
      previouszone = 0;
      centercall(6, 0);
      break;
    case MODULE_ZONE:
      if (f4int(p_zone) != previouszone) {
        if (previouszone != 0) zonecall(1);
        previouszone = f4int(p_zone);
        zonecall(3);
      }
      zonecall(4);
      break;
    case MODULE_MISSION:
      f4assign_int(p_missflag, f4int(p_missflag) - 1);
      f4assign_int(p_tries, f4int(p_tries) + 1);
      assign_position();
      missioncall(2);
      break;
    case MODULE_LAIR:
    case MODULE_KEYQUEST:
      assign_position();
      missioncall(2);
      break;
    default:
      // The battle modules are entered by the battle area (operation 3),
      // which comes with the battles.
      break;
  }
}

void redraw() {
  if (editmode == 1) {
    // The agent editor redraws its own screen once it exists.
    clearscreen(1);
    return;
  }
  int module = f4int(p_module);
  if (module == MODULE_CENTER) centercall(5, 0);
  if (module == MODULE_ZONE) zonecall(2);
  if (mission_module(module)) missioncall(1);
}

void bottommenu() {
  colorback(0);
  int module = f4int(p_module);
  if (battle_module(module))
    talk(93, 23, 1);
  else if (module == MODULE_ZONE)
    talk3(195, 23, 1);
  else
    talk3(194, 23, 1);
}

void help() { showtext("HELP.TXT"); }

int quitzap() {
  if (f4int(p_module) != MODULE_CENTER) return 1;
  long cost = calcamt(100, 25, f4int(p_rank));
  talk(17, 17, 1);
  clearset(19, 1);
  od_printf("of `b r`%ld `b g`gleckles for staying in the quarters?", cost);
  int result = 0;
  if (yesorno(20, 1) == 0) {
    talk(18, 20, 1);
    talk(20, 21, 1);
  } else if (f4long(p_gleckles) >= cost) {
    f4assign_long(p_gleckles, f4long(p_gleckles) - cost);
    talk(198, 20, 1);
    od_printf("`b y`%ld `b bl`gleckles.", cost);
    result = 1;
  } else if (f4long(p_shares) >= cost) {
    f4assign_long(p_shares, f4long(p_shares) - cost);
    talk(199, 20, 1);
    od_printf("`b y`%ld `b g`gleckles from your account.", cost);
    result = 1;
  } else {
    talk(19, 20, 1);
    talk(20, 22, 1);
  }
  anykey();
  clearscreen(17);
  bottommenu();
  return result;
}

void gameloop() {
  int module = f4int(p_module);
  if (mission_module(module)) {
    missioncall(4);
  } else if (module == MODULE_ZONE && f4int(p_battle) > 0) {
    // The count runs toward the next droid-battle offer, which the battles
    // bring; the beginner hints read it meanwhile.
    movecounter += 1;
  }
}

namespace {

void default_action() {
  gameloop();
  move(5);
}

void chief_tester_key(int key) {
  if (key == '{') scanner(1);
  if (key == '}') scores(2);
  // "=", "@", "+", "&" and "!" open the Venus encounter, the trap game, a
  // mission, the lair and a key quest, which come with their areas.
}

}  // namespace

void command_key(int key) {
  int module = f4int(p_module);
  // The kit's function keys (above 255) are no command: the default action.
  int upper = key >= 0 && key <= 255 ? std::toupper(key) : 0;
  switch (upper) {
    case '8': gameloop(); north(); return;
    case '2': gameloop(); south(2); return;
    case '4': gameloop(); west(); return;
    case '6': gameloop(); east(); return;
    case '7': case '9': case '1': case '3':
      gameloop();
      if (battle_module(module) || mission_module(module)) {
        // A mission map allows no diagonal step: the key stands still there.
        move(mission_module(module) ? 5 : upper - '0');
      } else if (upper == '7') {
        northwest();
      } else if (upper == '9') {
        northeast();
      } else {
        south(upper == '1' ? 1 : 3);
      }
      return;
    case 'A': case 'B': case 'D': case 'E': case 'F': case 'G': case 'H': case 'I':
      if (module == MODULE_CENTER) centercall(2, upper);
      return;
    case 'C':
      if (module == MODULE_CENTER && std::strcmp(room_in, "0") != 0)
        centercall(2, upper);
      else
        sysopchat();
      return;
    case 'L':
      if (mission_module(module) || battle_module(module) || module == MODULE_UNASSIGNED) {
        talk(8, 18, 3);
        anykey();
        clearset(18, 1);
      } else {
        lifeload();
      }
      return;
    case 'N':
      if (!battle_module(module) && module != MODULE_UNASSIGNED) {
        centercall(4, 18);
        centercall(9, 0);
      }
      return;
    case '*':
      // Calling another node comes with the node phone.
      return;
    case 'Y':
    case 'Z':
      // Leaving a battle and the zone pack come with their areas.
      return;
    case 'S': scores(1); return;
    case 'R': redraw(); return;
    case '?': help(); redraw(); return;
    case 'Q':
      if (battle_module(module)) break;
      if (quitzap() == 1) od_exit(10, false);
      break;
    case '=': case '@': case '+': case '&': case '!': case '{': case '}':
      if (is_tester() == 2) chief_tester_key(upper);
      return;
    default:
      break;
  }
  default_action();
}

void playgame() {
  e4set(&code, 0);
  randomize();
  dobattle = 20 + randnum(25) + randnum(25);
  for (;;) {
    od_clear_keybuffer();
    if (f4int(p_rank) <= 5) NewAgent();
    od_set_cursor(22, 1);
    int key = od_get_key(true);
    command_key(key);
  }
}
