// The store as the center's room D: its letters open the departments; the
// "N" key shows the agent's equipment and keys wherever the module allows
// it, and so does the bioscan of a meeting on the zone map for the other
// agent; the roaming stranger's catch opens the lab; two steps of the login
// convert old equipment.
#include "center/center.h"
#include "center/goods.h"
#include "center/rooms.h"
#include "center/store.h"
#include "core/commands.h"
#include "core/events.h"
#include "core/player.h"
#include "zone/meeting.h"
#include "zone/stranger.h"

namespace {

template <int D>
void department() {
  openstore();
  supplies(D);
  closestore();
}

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

// The room's letters and the departments they open.
struct department_key {
  int key;
  void (*open)();
};
constexpr department_key kDepartments[] = {
    {'A', department<goods::KIND_TORSO>}, {'B', department<goods::KIND_LIFE>},
    {'C', department<goods::KIND_WAVES>}, {'D', department<goods::KIND_ZAPPER>},
    {'E', department<goods::KIND_HEAD>},  {'F', department<goods::KIND_ARMS>},
    {'G', department<goods::KIND_LEGS>},
};

}  // namespace

void store_register() {
  for (const department_key& d : kDepartments) add_room_action('D', d.key, d.open);
  register_key('N', gear);
  register_login_step(refund_step);
  register_login_step(renumber_step);
  register_meeting_call(MEETING_EQUIPMENT, scan_equipment);
  register_meeting_call(MEETING_KEYS, scan_keys);
  register_stranger_lab(lab_offer);
}
