// The store's part of the loop (its room D, whose letters open the
// departments, is a row of center/rooms.cpp): the "N" key shows the agent's
// equipment and keys wherever the module allows it; two steps of the login
// convert old equipment.
#include "center/center.h"
#include "center/store.h"
#include "core/commands.h"
#include "core/events.h"
#include "core/player.h"

namespace {

key_answer gear(int) {
  centercall(CENTER_INVENTORY, 18);
  centercall(CENTER_KEYS, 0);
  return KEY_DONE;
}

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
}
