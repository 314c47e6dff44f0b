// Login: the caller's agent is found by the kit's user_name, or created for
// a new caller, then refreshed for the day and brought to a sound position.
#include <cstring>

#include "core/events.h"
#include "core/loop.h"
#include "core/move.h"
#include "core/player.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "share/alias.h"
#include "share/prompt.h"
#include "share/screen.h"
#include "share/seams.h"
#include "share/tester.h"
#include "share/world.h"

namespace {

// The values of a new agent (the record was blanked before).
void store_new_agent(int node) {
  f4assign_int(p_rank, 1);
  f4assign_long(p_exper, 0);
  f4assign_int(p_zone, 1);
  f4assign_int(p_position, START_CELL);
  f4assign_long(p_gleckles, 0);
  f4assign_long(p_shares, 0);
  f4assign_int(p_module, MODULE_ZONE);
  f4assign_int(p_msgnum, 1);
  f4assign_int(p_tries, 0);
  f4assign_int(p_mission, 0);
  f4assign_int(p_currmiss, 1);
  f4assign_int(p_sex, 0);
  f4assign_int(p_life, 10);
  f4assign_int(p_maxlife, 10);
  f4assign_int(p_lifecaps, 2);
  f4assign_long(p_waves, 25);
  f4assign_int(p_temp, 0);
  f4assign_int(p_head, 0);
  f4assign_int(p_arms, 0);
  f4assign_int(p_legs, 0);
  f4assign_int(p_torso, 0);
  f4assign_int(p_shield, 0);
  f4assign_int(p_zapper, 50);
  f4assign_int(p_node, node);
  // The phone's login step sets the read position to the table's end.
  f4assign_long(p_phonenum, 0);
  f4assign_long(p_trapsc, 0);
  f4assign_int(p_drhead, 0);
  f4assign_int(p_romance, 0);
  f4assign_int(p_fixstore, 1);
  f4assign_int(p_map, 2);
  f4assign_int(p_tele, 1);
  f4assign_int(p_scan, 1);
  f4assign_int(p_radar, 1);
  f4assign_int(p_invis, 0);
  f4assign_int(p_transmit, 3);
  f4assign_int(p_keyquest, 0);
}

// A stored agent that cannot resume where it was goes to the center. Besides
// the first map row, a cell past the end of the map or a zone outside the
// world is bad too: a record changed by hand or by another program must not
// send the map loader past its arrays or to a zone column that is not there.
void check_position() {
  const module_row& row = current_module();
  const int width = row.map_length;
  const int position = f4int(p_position);
  const int zone = f4int(p_zone);
  bool bad = position < width || position >= width * 16;
  if (row.resume == RESUME_ZONE_CELL && (zone < 1 || zone > MAXZONES)) bad = true;
  if (row.resume == RESUME_ZONE || bad || f4int(p_zone) == 33) {
    f4assign_int(p_zone, 1);
    f4assign_int(p_module, MODULE_CENTER);
    f4assign_int(p_position, START_CELL);
  }
}

// The alias prompt's input: the characters of an alias (share/alias.h) and
// no others. A refused key is not taken, the same as a key outside the range.
void input_alias(char* alias) { od_input_str_except(alias, ALIAS_MAX, ALIAS_LOWEST, ALIAS_HIGHEST, ALIAS_REFUSED); }

}  // namespace

bool newplayer() {
  char alias[13];
  for (int attempt = 1;; ++attempt) {
    talk(1, 13, 1);
    colormitem(15);
    input_alias(alias);
    alias_trim(alias);
    if (!alias_well_formed(alias)) {
      if (attempt <= 4) talk(1 + attempt, 14, 1);
      if (attempt == 5) od_exit(10, false);
      continue;
    }
    // The checks and the append are one step under the table's append lock:
    // another node's first call cannot slip its agent in between. Nothing
    // waits for the caller while it is held.
    d4lock_append(players);
    if (seekplayer() == r4found) {
      // The same caller's first call on another node made the agent
      // meanwhile: that agent is the caller's.
      d4unlock(players);
      return false;
    }
    d4tag_select(players, p_aliastag);
    d4top(players);
    // The store compares only the typed characters: an alias that begins
    // with the typed text counts as taken.
    if (d4seek(players, alias) == r4found) {
      d4unlock(players);
      talk(6, 14, 1);
      continue;
    }
    break;
  }
  d4append_start(players, 0);
  d4blank(players);
  f4assign(p_name, od_control.user_name);
  f4assign(p_alias, alias);
  return true;
}

void lookupplayer(int node) {
  clearscreen(1);
  colormitem(10);
  od_set_cursor(2, 26);
  od_printf("Dr. Xybor %s / %s", "2P", "Oct 21 1995");
  talk(15, 4, 20);

  if (seekplayer() == r4found) {
    anykey();
    check_position();
    if (f4int(p_temp) > 0) {
      f4assign_long(p_waves, f4long(p_waves) + f4int(p_temp));
      f4assign_int(p_temp, 0);
    }
  } else {
    clearset(16, 1);
    od_printf("`b w`You have ANSI if you see this little smiley guy: `b c`\x01");
    talk(192, 17, 1);
    if (yesorno(18, 1) != 1) od_exit(10, false);
    clearscreen(1);
    if (newplayer()) {
      store_new_agent(node);
      dailyupdate();  // a new agent has no account: it shows nothing
      d4append(players);
      d4unlock(players);
      d4tag_select(players, p_nametag);
      clearscreen(1);
      colormitem(15);
      colorback(8);
      talk(84, 14, 1);
      colorback(0);
      anykey();
    } else {
      check_position();
    }
  }

  game_date today = clock_today();
  if (is_tester() != 0 || f4int(p_year) != today.year || f4int(p_day) != today.day ||
      f4int(p_month) != today.month)
    dailyupdate();

  f4assign_int(p_node, node);

  run_login_steps();

  if (f4int(p_sex) < 1) {
    clearscreen(1);
    talk(7, 10, 1);
    char answer = od_get_answer("MmFf");
    f4assign_int(p_sex, (answer == 'F' || answer == 'f') ? 2 : 1);
  }

  flushplayer();

  if (f4int(p_rank) <= 2) {
    clearscreen(1);
    od_control.page_pausing = false;
    od_send_file("STARDUST.ANS");
    colorback(0);
    talk(91, 2, 1);
    movement(3);
    talk2(92, 15, 1);
    anykey2();
  }

  copy_login_names();
}
