// Loading a mission map from the `mission` table into the grid, the extra
// diamonds and hearts, and the first drawing of its screen.
#include <cstdio>
#include <cstring>

#include "core/loop.h"
#include "core/modules.h"
#include "core/move.h"
#include "core/player.h"
#include "core/talk.h"
#include "mission/mission.h"
#include "mission/route.h"
#include "platform/door/od.h"
#include "scores/status.h"
#include "share/cells.h"
#include "share/prompt.h"
#include "share/screen.h"
#include "share/timing.h"
#include "zone/grid.h"

missioncell mission[MISSION_GRID];
int missionmax = 0;

int m_life = kMissionLife;
int gotfloppy = 0, gotscuba = 0;
int word = 0, gotz = 0, gota = 0, gotp1 = 0, gotp2 = 0, gote = 0, gotr = 0, gots = 0;
int hostage = 0;

char electric[2], club[2], water[2], bopper[2], star[2], escape[2], squisherd[2], squisheru[2],
    sizzler[2], floppy[2], comp1[2], comp2[2], zz[2], pp[2], rr[2], ss[2];

namespace {

bool map_loaded = false;

void set_string(char* s, unsigned char c) {
  s[0] = static_cast<char>(c);
  s[1] = '\0';
}

int module_now() { return f4int(p_module); }

// The layout a module plays: the agent's mission, the key quest, the lair.
int layout_of(int module) {
  if (module == MAP_KEYQUEST) return keycolor3();
  if (module == MAP_LAIR) return 97;
  return f4int(p_currmiss);
}

void copy_field(char* to, FIELD4* field) {
  to[0] = f4str(field)[0];
  to[1] = '\0';
}

// Why the map in the grid cannot be played, or nullptr. `fault` names the
// cell.
bool map_whole(route_fault& fault) {
  static unsigned char glyph[MISSION_GRID], room[MISSION_GRID], item[MISSION_GRID];
  for (int c = 0; c < missionmax; ++c) {
    glyph[c] = static_cast<unsigned char>(mission[c].glyph[0]);
    room[c] = static_cast<unsigned char>(mission[c].room[0]);
    item[c] = static_cast<unsigned char>(mission[c].item[0]);
  }
  return check_route(route_map{module_now(), glyph, room, item}, fault);
}

// A map the table holds damaged: the caller reads why, the sysop finds the
// layout, row and column in the door log, and the agent is back on the
// zone map. A mission's attempt is not counted.
void refuse_map(int layout, const route_fault& fault) {
  char where[48] = "";
  if (fault.cell >= 0)
    std::snprintf(where, sizeof where, ", row %d, column %d", fault.cell / length + 1, fault.cell % length + 1);
  char line[240];
  std::snprintf(line, sizeof line, "mission layout %d%s: %s", layout, where, fault.what);
  od_log_write(line);
  colorback(0);
  clearscreen(1);
  talk(341, 17, 1);
  colormitem(14);
  // The layout and the cell on one row, what is wrong on the next.
  char head[sizeof where + 32];
  std::snprintf(head, sizeof head, "mission layout %d%s:", layout, where);
  od_set_cursor(20, 1);
  od_disp_str(head);
  od_set_cursor(21, 1);
  od_disp_str(fault.what);
  anykey();
  if (module_now() == MAP_MISSION) {
    f4assign_int(p_missflag, f4int(p_missflag) + 1);
    f4assign_int(p_tries, f4int(p_tries) - 1);
  }
  leave_mission();
}

// Places `count` copies of glyph g (foreground fg) on blank cells drawn at
// random from 1 to missionmax. A map with fewer blanks gets what fits, and
// the draws stop after a bound, so a map almost without floor cannot hold
// the load in an endless loop.
void scatter(int count, unsigned char g, int fg) {
  int blanks = 0;
  for (int c = 1; c <= missionmax; ++c) blanks += mission[c].glyph[0] == ' ';
  if (count > blanks) count = blanks;
  for (long draws = 0; count > 0 && draws < 100L * missionmax; ++draws) {
    const int c = randnum(missionmax);
    if (mission[c].glyph[0] != ' ') continue;
    set_string(mission[c].glyph, g);
    mission[c].foreground = static_cast<std::int16_t>(fg);
    --count;
  }
}

}  // namespace

bool mission_map_loaded() { return map_loaded; }
void set_mission_map_loaded(bool loaded) { map_loaded = loaded; }

void copystrings() {
  set_string(electric, MG_ELECTRIC);
  set_string(club, MG_CLUB);
  set_string(water, MG_WATER);
  set_string(bopper, MG_BOPPER);
  set_string(star, MG_STAR);
  set_string(escape, MG_ESCAPE);
  set_string(squisherd, MG_SQUISHD);
  set_string(squisheru, MG_SQUISHU);
  set_string(sizzler, MG_SIZZLER);
  set_string(floppy, MG_FLOPPY);
  set_string(comp1, MG_COMP1);
  set_string(comp2, MG_COMP2);
  set_string(zz, 'Z');
  set_string(pp, 'P');
  set_string(rr, 'R');
  set_string(ss, 'S');
}

void assignmission() {
  const map_geometry geo = geometry_of(module_now());
  startrow = geo.startrow;
  startcol = geo.startcol;
  length = geo.length;
  missionmax = geo.cells;
  m_life = kMissionLife;
  gotfloppy = gotscuba = 0;
  word = gotz = gota = gotp1 = gotp2 = gote = gotr = gots = 0;
  zapcount = zapcountwas = zapreverse = 0;
  crossover = 0;
  hostage = 0;
  assignlayout(layout_of(module_now()));
}

void missionstruct() {
  const int module = module_now();
  const int layout = layout_of(module);
  m_num = 0;
  zapcount = 0;
  copystrings();
  if (module == MAP_MISSION && (layout < 1 || layout > kMaxMission)) {
    route_fault fault;
    std::snprintf(fault.what, sizeof fault.what, "the agent's next mission (p_currmiss %d) is not one of 1 to %d",
                  layout, kMaxMission);
    length = geometry_of(module).length;
    refuse_map(layout, fault);
    return;
  }
  openmission();
  assignmission();
  for (missioncell& cell : mission) {
    set_string(cell.glyph, ' ');
    set_string(cell.room, ' ');
    set_string(cell.item, ' ');
    cell.foreground = 15;
    cell.background = 0;
    cell.print = PRINT_HIDDEN;
  }
  const int passes = module == MAP_LAIR ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    if (pass == 1) assignlayout(98);
    d4top(missiontable);
    while (!d4eof(missiontable) && m_num <= missionmax) {
      missioncell& cell = mission[m_num];
      copy_field(cell.glyph, d_mitem);
      copy_field(cell.room, d_mroom_id);
      copy_field(cell.item, d_mitem_id);
      const unsigned char g = static_cast<unsigned char>(cell.glyph[0]);
      const glyph_colour colour = mission_colour(g);
      cell.foreground = static_cast<std::int16_t>(colour.foreground);
      cell.background = static_cast<std::int16_t>(colour.background);
      if (g == MG_PERSON) hostage = m_num;
      if (g == MG_SCUBA && module == MAP_KEYQUEST) keycolor1();
      cell.print = std::strcmp(cell.room, zero) == 0 ? PRINT_SHOWN : PRINT_HIDDEN;
      m_num += 1;
      d4skip(missiontable, 1);
    }
  }
  const bool short_table = m_num < missionmax;
  route_fault fault;
  if (short_table) {
    std::snprintf(fault.what, sizeof fault.what, "the mission table holds %d of the map's %d cells", m_num,
                  missionmax);
  }
  if (short_table || !map_whole(fault)) {
    closemission();
    refuse_map(layout, fault);
    return;
  }
  mission_scatter();
  closemission();
  missionsetup();
}

void mission_scatter() {
  randomize();
  const int module = module_now();
  if ((module == MAP_MISSION && f4int(p_currmiss) > 1) || module == MAP_KEYQUEST) scatter(50, MG_DIAMOND, 5);
  scatter(3, MG_HEART, 4);
}

void mission_menu() {
  colormitem(15);
  talk2(214, 2, 3);
  talk2(module_now() == MAP_KEYQUEST ? 216 : 215, 14, 3);
}

void missionsetup() {
  const int module = module_now();
  word = gotz = gota = gotp1 = gotp2 = gote = gotr = gots = 0;
  const map_geometry geo = geometry_of(module);
  crow = prow = geo.start_row;
  ccol = pcol = geo.start_col;
  colorback(0);
  colormitem(15);
  clearscreen(1);
  od_draw_box(1, 1, 54, 16);
  const int saved = m_num;
  for (int c = 0; c < missionmax; ++c) {
    if (std::strcmp(mission[c].room, zero) == 0) {
      mission[c].print = PRINT_SHOWN;
      const unsigned char g = static_cast<unsigned char>(mission[c].glyph[0]);
      if (g != ' ' && !is_moving(g)) {
        m_num = c;
        printmission();
      }
    } else {
      mission[c].print = PRINT_HIDDEN;
    }
  }
  m_num = saved;
  map_loaded = true;
  colormitem(15);
  zap_move();
  if (module != MAP_LAIR) mission_menu();
  stat_box();
  score_mlife();
  blueguy();
  if (module == MAP_MISSION && f4int(p_mission) == 0) talk(213, 18, 1);
}
