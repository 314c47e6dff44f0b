// The store's conversions at login: a shield of the previous numbering is
// bought back into the account, and every agent's equipment is renumbered
// once into the current numbering.
#include "center/store.h"
#include "core/player.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "share/prompt.h"
#include "share/screen.h"

void shield_refund() {
  openstore();
  d4tag_select(dbf_store, tag_s_old);
  d4top(dbf_store);
  if (d4seek_double(dbf_store, f4int(p_shield)) == r4found && store_sound() == 1) {
    const long price = f4long(s_cost);
    f4assign_long(p_shares, f4long(p_shares) + price);
    f4assign_int(p_shield, 0);
    clearscreen(1);
    talk(57, 10, 1);
    talk(143, 12, 1);
    clearset(12, 17);
    od_printf("%ld", price);
    anykey();
  }
  closestore();
}

void fix2() {
  openstore();
  d4top(dbf_store);
  d4tag_select(dbf_store, tag_s_old);
  FIELD4* const slots[5] = {p_zapper, p_head, p_arms, p_legs, p_torso};
  for (FIELD4* slot : slots) {
    const int old = f4int(slot);
    if (old <= 0) continue;
    d4top(dbf_store);
    if (d4seek_double(dbf_store, old) == r4found && store_sound() == 1) f4assign_int(slot, f4int(s_num));
  }
  f4assign_int(p_fixstore, 1);
  closestore();
}

void fixthestore() {
  for (d4top(players); !d4eof(players); d4skip(players, 1))
    if (f4int(p_fixstore) != 1) fix2();
  seekplayer();
}
