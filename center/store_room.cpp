// The store's part of the loop (its room D, whose letters open the
// departments, is a row of center/rooms.cpp): the "N" key shows the agent's
// equipment and keys wherever the module allows it, and so does the bioscan
// of a meeting on the zone map for the other agent; the roaming stranger's
// catch opens the lab; two steps of the login
// convert old equipment.
#include "center/center.h"
#include "center/store.h"
#include "core/commands.h"
#include "core/events.h"
#include "core/player.h"
#include "zone/meeting.h"
#include "zone/stranger.h"

namespace {

key_answer gear(int) {
  centercall(CENTER_INVENTORY, 18);
  centercall(CENTER_KEYS, 0);
  return KEY_DONE;
}

// The bioscan of a meeting on the zone map shows the other agent's gear.
void scan_equipment() { centercall(CENTER_INVENTORY, MEETING_SCAN_ROW); }
void scan_keys() { centercall(CENTER_KEYS, 0); }
void lab_offer() { centercall(CENTER_LAB, 0); }

void refund_step() {
  if (f4int(p_shield) != 0) centercall(CENTER_SHIELD_REFUND, 0);
}

void renumber_step() {
  if (f4int(p_fixstore) != 1) centercall(CENTER_FIX_STORE, 0);
}

}  // namespace

void store_register() {
  register_key('N', gear);
  register_login_step(refund_step);
  register_login_step(renumber_step);
  register_meeting_call(MEETING_EQUIPMENT, scan_equipment);
  register_meeting_call(MEETING_KEYS, scan_keys);
  register_stranger_lab(lab_offer);
}
