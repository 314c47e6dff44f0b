// The ends of a battle: the earnings of a win, the defeat, leaving with
// "Y", and what a beginner is told afterwards.
#include "battle/end.h"

#include "battle/battle.h"
#include "battle/rules.h"
#include "center/center.h"
#include "core/loop.h"
#include "core/modules.h"
#include "core/player.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "scores/ranks.h"
#include "scores/status.h"
#include "share/prompt.h"
#include "share/screen.h"
#include "share/timing.h"
#include "zone/level.h"
#include "zone/zone.h"

namespace {

// battle_settle overwrites p_module, so each function here that needs this answer takes it before
// settling and keeps it in a local.
bool in_challenge() { return f4int(p_module) == MODULE_CHALLENGE; }

// Where a beaten agent wakes: the start cell of zone 1, outside the
// center, until the center's set-up places it at its defeat square.
constexpr int kWakeZone = 1, kWakeCell = 211;
// One row of the zone map: leaving the door battle puts the agent below it.
constexpr int kZoneRow = 54;
// Experience below which an agent is shown the beginners' hints.
constexpr long kBeginner = 75;
constexpr long kLowWaves = 5;

}  // namespace

void battle_settle(int how) {
  const bool challenged = in_challenge();
  const bool door = f4int(p_module) == MODULE_DOORBATTLE;
  resetbattle();
  // The battle is used and the record flushed below, while the arena and
  // its panel stay on the screen through the pauses of the end (the
  // earnings, the defeat, a beginner's hints): the panel's count follows.
  if (!challenged && !door) score_battles();
  if (challenged) zonecall(ZONE_DIFFICULTY);
  switch (how) {
    case BATTLE_END_WON:
      zonecall(ZONE_SCATTER);
      battleover = BATTLE_RUNNING;
      f4assign_int(p_module, door ? MODULE_LAIR : MODULE_ZONE);
      break;
    case BATTLE_END_LOST:
      battleover = BATTLE_AGENT_BEATEN;
      f4assign_int(p_module, MODULE_CENTER);
      f4assign_int(p_position, kWakeCell);
      break;
    default:
      if (challenged && challenge() != nullptr && challenge()->news != nullptr) challenge()->news(3);
      battleover = BATTLE_RUNNING;
      if (door) f4assign_int(p_position, f4int(p_position) + kZoneRow);
      f4assign_int(p_module, MODULE_ZONE);
      break;
  }
  flushplayer();
}

void agentwarn() {
  if (f4int(p_rank) <= 4 && f4int(p_life) < f4int(p_maxlife) && f4int(p_lifecaps) < 1) talk2(83, 21, 2);
}

void battle_finish(int how) {
  (void)how;
  if (f4long(p_exper) < kBeginner) {
    const bool hurt_or_low = f4int(p_life) < f4int(p_maxlife) ||
                             (f4long(p_waves) < kLowWaves && f4int(p_module) == MODULE_ZONE);
    if (hurt_or_low) arena_clear_rows(17, 19);
    colormitem(15);
    colorback(8);
    const bool hurt = f4int(p_life) < f4int(p_maxlife);
    const bool low = f4long(p_waves) < kLowWaves && f4int(p_module) == MODULE_ZONE;
    if (hurt && low) {
      talk2(77, 17, 3);
      talk2(78, 18, 3);
      anykey();
    } else if (hurt) {
      talk2(78, 18, 3);
      anykey();
    } else if (low) {
      talk2(77, 17, 3);
      anykey();
    }
    colorback(0);
  }
  setmodule();
  agentwarn();
}

void battleend(int how) {
  battle_settle(how);
  battle_finish(how);
}

void battle_defeat() {
  const bool challenged = in_challenge();
  f4assign_int(p_zone, kWakeZone);
  const int life = f4int(p_life) - 1;
  f4assign_int(p_life, life > 0 ? life : 1);
  f4assign_long(p_gleckles, battle_rules::defeat_gleckles(f4long(p_gleckles)));
  if (challenged && challenge() != nullptr) {
    if (challenge()->life != nullptr) challenge()->life();
    if (challenge()->news != nullptr) challenge()->news(2);
  } else {
    score_life();
  }
  battle_settle(BATTLE_END_LOST);
  // The battle is over: its messages take rows 17 to 19 of the arena.
  arena_clear_rows(17, 19);
  od_set_attrib(132);
  talk2(81, 17, 3);
  demote();
  anykey();
}

void droiddeactivated() {
  const bool challenged = in_challenge();
  const int d = difficulty;
  randomize();
  colorback(8);
  const int gleckles = battle_rules::earned_gleckles(d, setcolor, randnum(15));
  const int experience = battle_rules::earned_experience(d, setcolor, randnum(15), challenged);
  // The earnings must be in the record before battle_settle writes it; a session lost at the key
  // wait below then still keeps them.
  f4assign_long(p_gleckles, f4long(p_gleckles) + gleckles);
  f4assign_long(p_exper, f4long(p_exper) + experience);
  battle_settle(BATTLE_END_WON);
  clearset(23, 1);
  if (challenged)
    od_printf("`b g`AGENT DEFEATED: `b r`Earnings: `b bl`%d `b r`gleckles & `b bl`%d`b r` experience. "
              "`b y`(Any key...)", gleckles, experience);
  else
    od_printf("`b g`DROID DEACTIVATED: `b r`Earnings: `b bl`%d `b r`gleckles & `b bl`%d `b r`experience. "
              "`b y`(Any key...)", gleckles, experience);
  od_get_key(true);
  colorback(0);
  // The new totals are shown after the key press, although they were stored before the message.
  score_gleckles();
  score_exper();
}
