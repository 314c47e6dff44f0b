#include "zone/step.h"

#include "core/loop.h"
#include "core/move.h"
#include "core/player.h"
#include "core/talk.h"
#include "scores/status.h"
#include "share/prompt.h"
#include "share/screen.h"
#include "zone/grid.h"
#include "zone/keys.h"
#include "zone/level.h"

namespace {

void clear_message_rows() {
  for (int row = 17; row <= 19; ++row) clearset(row, 1);
}

// Dr. Xybor's door in zone 42: captured already, or the question of the
// battle. Returns what do_zone returns.
int xybor_door() {
  if (f4int(p_drhead) == 1) {
    clearscreen(1);
    talk(290, 17, 1);
    anykey();
    redraw();
    return 1;
  }
  talk(291, 17, 1);
  if (yesorno(20, 1)) {
    f4assign_int(p_position, m_num);
    f4assign_int(p_module, MODULE_DOORBATTLE);
    setmodule();
    return 0;
  }
  for (int row = 17; row <= 20; ++row) clearset(row, 1);
  return 1;
}

}  // namespace

long diamond_value(int module, int level, long battles_left) {
  if (module != MODULE_ZONE) return 75;
  if (battles_left == 0) return 25;
  return level + 24;
}

void diamond_f() {
  const long value = diamond_value(f4int(p_module), difficulty, f4long(p_battle));
  f4assign_long(p_gleckles, f4long(p_gleckles) + value);
  score_gleckles();
}

void do_centerdoor() {
  f4assign_int(p_module, MODULE_CENTER);
  setmodule();
}

void do_door() {
  const int direction = door_direction(crow, ccol);
  if (direction == DOOR_NONE) {
    do_centerdoor();
    return;
  }
  const int next = door_zone(f4int(p_zone), direction, maxzones);
  if (next == 0) {
    // Out of the world: the zone stays and the step is taken back.
    clear_message_rows();
    return;
  }
  f4assign_int(p_zone, next);
  f4assign_int(p_position, door_arrival(direction));
  setmodule();
}

int do_zone() {
  if (m_num < 0 || m_num >= ZONE_CELLS) return 0;
  const int blocked = hitwall;
  hitwall = 0;
  const unsigned char glyph = static_cast<unsigned char>(zone[m_num].glyph[0]);
  switch (glyph) {
    case ' ':
      return 1;
    case 4:  // diamond
      diamond_f();
      zone[m_num].glyph[0] = ' ';
      zone[m_num].foreground = 15;
      if (f4int(p_quota) > 0) {
        f4assign_int(p_quota, f4int(p_quota) - 1);
        score_quota(2);
      }
      return 1;
    case KEYQUEST_GLYPH:
      // An item of a quest that runs here starts the key-quest mission: the
      // agent is on its map and the zone's step is over. Otherwise the agent
      // walks over it.
      return keyquest1(KEYQUEST_STEP) ? 0 : 1;
    case '\\':
      if (f4int(p_zone) == XYBOR_ZONE) return xybor_door();
      keyquest2();
      return 0;
    case '/':
      do_door();
      return 0;
    case '>':
      do_centerdoor();
      return 0;
    default:
      hitwall = blocked;
      return 0;
  }
}
