/*
 * Runs every area's registration in one fixed sequence, once per process: a second pass would
 * register the challenge hooks again, which register_challenge_hooks reports as a program fault.
 */
#include "app/areas.h"

#include "battle/battle.h"
#include "battle/challenge.h"
#include "center/center.h"
#include "comm/comm.h"
#include "mission/mission.h"
#include "scores/rankings.h"
#include "scores/status.h"
#include "sysop/maint.h"
#include "trap/trap.h"
#include "venus/venus.h"
#include "zone/zone.h"
#include "zonepack/zonepack.h"

void register_areas() {
  sysop_register();
  zone_register();
  center_register();
  store_register();
  battle_register();
  challenge_register();
  scores_register();
  status_register();
  mission_register();
  comm_register();
  trap_register();
  venus_register();
  zonepack_register();
}
