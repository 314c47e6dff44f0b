#include "zone/step.h"

#include "core/loop.h"
#include "core/move.h"
#include "core/player.h"
#include "core/talk.h"
#include "scores/status.h"
#include "share/prompt.h"
#include "share/screen.h"
#include "share/zone_glyphs.h"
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
  switch (zone_glyph_of(static_cast<unsigned char>(zone[m_num].glyph[0])).step) {
    case ZONE_STEP_FREE:
      return 1;
    case ZONE_STEP_DIAMOND:
      diamond_f();
      zone[m_num].glyph[0] = static_cast<char>(GLYPH_FREE);
      zone[m_num].foreground = static_cast<std::int16_t>(zone_glyph_of(GLYPH_FREE).colour);
      if (f4int(p_quota) > 0) {
        f4assign_int(p_quota, f4int(p_quota) - 1);
        score_quota(2);
      }
      return 1;
    case ZONE_STEP_QUEST_ITEM:
      // An item of a quest that runs here starts the key-quest mission: the
      // agent is on its map and the zone's step is over. Otherwise the agent
      // walks over it.
      return keyquest1(KEYQUEST_STEP) ? 0 : 1;
    case ZONE_STEP_DROID_DOOR:
      if (f4int(p_zone) == XYBOR_ZONE) return xybor_door();
      keyquest2();
      return 0;
    case ZONE_STEP_DOOR:
      do_door();
      return 0;
    case ZONE_STEP_CENTER_DOOR:
      do_centerdoor();
      return 0;
    case ZONE_STEP_WALL:
    default:
      hitwall = blocked;
      return 0;
  }
}
