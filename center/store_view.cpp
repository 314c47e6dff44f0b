// What the agent owns, as the store shows it: the equipment view, the
// money and stock line and the keys won. They read the current `players`
// record, which the bioscan sets to another agent's.
#include <cstdio>

#include "center/store.h"
#include "core/player.h"
#include "platform/door/od.h"
#include "share/screen.h"
#include "core/talk.h"

namespace {

struct slot_place {
  FIELD4** slot;
  int row_offset;
  int col_offset;
};

// Slots 1 to 5 (the shield is never shown): three down the left, two on
// the right.
const slot_place kSlots[5] = {
    {&p_zapper, 0, 0}, {&p_head, 1, 0}, {&p_arms, 2, 0}, {&p_legs, 0, 43}, {&p_torso, 1, 43},
};
constexpr int kEmptySlotText = 184;  // 184 .. 188, slots 1 to 5

struct key_name {
  int reached;
  const char* shown;
};

const key_name kKeys[] = {
    {2, "`b r`RED "},     {4, "`b g`LT.GREEN "}, {6, "`b bl`LT.BLUE "}, {8, "`c`CYAN "},
    {10, "`b m`PURPLE "}, {12, "`b w`WHITE "},   {14, "`b br`BROWN "},  {16, "`g`GREEN "},
    {18, "`bl`BLUE "},    {20, "`b c`LT.CYAN "},
};

}  // namespace

void show_item_name() {
  char name[21];
  u4ncpy(name, f4str(s_item), sizeof name);
  c4trim_n(name, sizeof name);
  char shown[24];
  std::snprintf(shown, sizeof shown, "%20s", name);
  od_disp_str(shown);
}

void inventoryheader(int row) {
  clearset(row, 1);
  od_printf("`b g`Gleckles: `b y`%ld ", f4long(p_gleckles));
  od_set_cursor(row, 23);
  od_printf("`b g`Shares: `b y`%ld", f4long(p_shares));
  od_set_cursor(row, 44);
  od_printf("`b g`Life Caps: `b y`%d", f4int(p_lifecaps));
  od_set_cursor(row, 61);
  od_printf("`b g`Waves: `b y`%d", f4int(p_waves));
}

void inventory(int row) {
  const long remembered = d4eof(dbf_store) ? 1 : d4recno(dbf_store);
  TAG4* const was = d4tag_selected(dbf_store);
  colormitem(14);
  inventoryheader(row - 1);
  for (int i = 0; i < 5; ++i) {
    const slot_place& place = kSlots[i];
    const int r = row + place.row_offset;
    clearset(r, place.col_offset + 1);
    od_printf("`b m`%d`b w`", i + 1);
    const long number = f4int(*place.slot);
    if (number > 0 && store_item(number) == 1) {
      od_set_cursor(r, place.col_offset + 5);
      show_item_name();
      od_set_cursor(r, place.col_offset + 27);
      od_printf("Value: %d", f4int(s_deflect));
    } else {
      talk2(kEmptySlotText + i, r, place.col_offset + 5);
    }
  }
  d4tag_select(dbf_store, was);
  d4go(dbf_store, remembered);
}

void keyinvent1() {
  colormitem(14);
  clearset(21, 1);
  od_printf("`b w`KEYS: ");
  const int reached = f4int(p_keyquest);
  for (const key_name& key : kKeys)
    if (reached >= key.reached) od_printf("%s", key.shown);
}
