#include "app/areas.h"

#include "battle/battle.h"
#include "battle/challenge.h"
#include "center/center.h"
#include "center/romance.h"
#include "center/store.h"
#include "comm/comm.h"
#include "mission/mission.h"
#include "scores/rankings.h"
#include "scores/status.h"
#include "sysop/maint.h"
#include "trap/trap.h"
#include "venus/venus.h"
#include "zone/agents.h"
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
  meeting.challenge = [] { battlecall(BATTLE_CHALLENGE, 0); };
  meeting.equipment = [](int row) { centercall(CENTER_INVENTORY, row); };
  meeting.keys = [] { centercall(CENTER_KEYS, 0); };
  send_card = [](const char* alias, const char* text) { return message_to_agent(alias, text, MESSAGE_ROMANCE); };
  venus_register();
  zonepack_register({[] { zonecall(ZONE_DIFFICULTY); }, [] { scanner(1); },
                     [] { messagecall(MESSAGE_LEAVE); }});
  lab_display = [] { zonepak(2); };
  stranger_lab = [] { centercall(CENTER_LAB, 0); };
}
