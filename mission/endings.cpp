// The three ways a mission map is won, and the ways onto and off the maps.
#include "core/loop.h"
#include "core/modules.h"
#include "core/move.h"
#include "core/player.h"
#include "core/talk.h"
#include "mission/mission.h"
#include "platform/door/od.h"
#include "scores/destroyers.h"
#include "scores/status.h"
#include "share/cells.h"
#include "share/prompt.h"
#include "share/screen.h"

void leave_mission() {
  set_mission_map_loaded(false);
  f4assign_int(p_module, MODULE_ZONE);
  setmodule();
}

void enter_lair() {
  f4assign_int(p_module, MODULE_LAIR);
  setmodule();
}

void rescue() {
  f4assign_long(p_exper, f4long(p_exper) + kRescueExper);
  talk(229, 17, 1);
  clearset(19, 1);
  stat_headers();
  score_mlife();
  colormitem(14);
  od_set_cursor(prow, pcol);
  od_disp_str(" ");
  talk2(230, crow, ccol);
  gorow(hostage, length, startrow, startcol);
  od_set_cursor(frow, fcol);
  od_disp_str(" ");
  colormitem(2);
  talk2(197, 12, 52);
  colormitem(3);
  talk2(196, 13, 52);
  f4assign_int(p_currmiss, next_mission(f4int(p_currmiss)));
  f4assign_int(p_mission, f4int(p_mission) + 1);
  anykey();
  leave_mission();
}

void capture() {
  f4assign_long(p_exper, f4long(p_exper) + kCaptureExper);
  talk(238, 17, 1);
  clearset(19, 1);
  destroycall(DESTROY_ADD);
  f4assign_int(p_drhead, 1);
  // The capture is on the roll; the agent's record says so at once, so a
  // call cut off now cannot capture the doctor a second time.
  flushplayer();
  stat_headers();
  score_mlife();
  colormitem(14);
  anykey();
  leave_mission();
}

void keycolor2() {
  const int quest = f4int(p_keyquest);
  if (keyquest_running(quest)) {
    talk(key_text(quest), 17, 1);
    f4assign_int(p_keyquest, key_taken(quest));
  }
  anykey();
  leave_mission();
}

void keycolor1() { mission[m_num].foreground = static_cast<std::int16_t>(keyquest_colour(f4int(p_keyquest))); }

int keycolor3() { return kKeyQuestLayout; }
