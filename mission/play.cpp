// Playing a mission map one key at a time: the phase clock, the rooms that
// open behind their doors, what each glyph does to the agent stepping onto
// it, and the drawing of the screen.
#include <cstring>

#include "core/loop.h"
#include "core/modules.h"
#include "core/move.h"
#include "core/player.h"
#include "core/talk.h"
#include "mission/mission.h"
#include "platform/door/od.h"
#include "scores/status.h"
#include "share/cells.h"
#include "share/screen.h"
#include "share/timing.h"
#include "zone/step.h"

// Ticks, steps and drawing share one grid, `mission`, and pass the cell they act on in m_num. A
// tick advances the phase and redraws the hazards near the agent; the step check then judges the
// target cell against that phase and the one before, so the tick has to come first. Steps record
// what happened in the cell's print state, and the drawing code works from that state alone. A
// step can also end the map, after which p_module no longer names a mission module.
int zapcount = 0, zapcountwas = 0, zapreverse = 0;
int doorway = 0;
int fprnt = 0;
int crossover = 0, zaprow = 0, zapcol = 0;

namespace {

// Read from the agent record at each call, so a module change made by an ending is seen at once.
int module_now() { return f4int(p_module); }

bool on_map(int cell) { return cell >= 0 && cell < missionmax; }

// Still on the mission map: an ending or a lost life may have left it.
bool still_here() { return mission_module(module_now()); }

int agent_cell() { return gorec(crow, ccol, startrow, length, startcol); }

// The cast keeps glyph codes above 127 from turning negative where char is signed.
unsigned char glyph_at(int cell) { return static_cast<unsigned char>(mission[cell].glyph[0]); }

// A message of the moment in white, style 1 from column 1.
void say(int text, int row) {
  colormitem(15);
  talk(text, row, 1);
}

}  // namespace

void zapcounter() {
  phase_clock c{zapcount, zapcountwas, zapreverse};
  c = clock_tick(c);
  zapcount = c.zapcount;
  zapcountwas = c.zapcountwas;
  zapreverse = c.zapreverse;
  zap_move();
}

void zap_move() {
  const int here = agent_cell();
  const bool inside = on_map(here);
  const char room = inside ? mission[here].room[0] : '\0';
  // On a door the item is the room it opens, so an agent in the doorway sees the hazards of both
  // rooms move.
  const char opens = inside ? mission[here].item[0] : '\0';
  // The hazard functions take their cell from m_num, which the caller still needs afterwards.
  const int saved = m_num;
  for (int c = 0; c < missionmax; ++c) {
    const unsigned char g = glyph_at(c);
    if (!is_moving(g)) continue;
    fprnt = mission[c].print;
    const char cell_room = mission[c].room[0];
    if (!(crow > 15 || (inside && (cell_room == room || cell_room == opens)))) continue;
    m_num = c;
    if (is_zapper(g)) zapper_f();
    else if (g == MG_SIZZLER) sizzler_f();
    else squisher();
  }
  m_num = saved;
}

void missiondoor() {
  const char target = mission[m_num].item[0];
  const int door_cell = m_num;
  for (int c = 0; c < missionmax; ++c) {
    // Taken cells stay taken, so opening a room again does not bring its pick-ups back.
    if (mission[c].room[0] != target || mission[c].print == PRINT_TAKEN) continue;
    mission[c].print = PRINT_SHOWN;
    if (mission[c].glyph[0] == ' ' || is_moving(glyph_at(c))) continue;
    m_num = c;
    printmission();
  }
  m_num = door_cell;
  // Set after the loop, which would turn it back to PRINT_SHOWN if the door's own cell belonged to
  // the room it opens.
  mission[door_cell].print = PRINT_DOORWAY;
  zap_move();
  blueguy();
}

// Refusals by walls, water or a closed exit put back the hitwall value found on entry; every other
// outcome, the fence included, leaves it 0.
int do_mission() {
  const int entry_hitwall = hitwall;
  hitwall = 0;
  if (!on_map(m_num)) {
    hitwall = entry_hitwall;
    return 0;
  }
  missioncell& cell = mission[m_num];
  fprnt = cell.print;
  const int id = item_number(static_cast<unsigned char>(cell.item[0]));
  const unsigned char g = static_cast<unsigned char>(cell.glyph[0]);
  const int module = module_now();
  switch (mission_glyph_of(g).step) {
    case MISSION_STEP_FREE:
      return 1;
    case MISSION_STEP_DIAMOND:
      if (fprnt != PRINT_TAKEN) {
        diamond_f();
        cell.print = PRINT_TAKEN;
      }
      return 1;
    case MISSION_STEP_HEART:
      // A heart that gives no life stays on the map for later.
      if (fprnt != PRINT_TAKEN && heart_f()) cell.print = PRINT_TAKEN;
      return 1;
    case MISSION_STEP_ZAPPER: {
      // Agent and zapper swapped squares: the zapper was drawn on the square the agent is leaving.
      // If it goes from id 3 to 2 while the agent steps from 2 to 3, the two never share a square,
      // yet the agent is hit.
      const bool crossed = crossover == 1 && prow == zaprow && pcol == zapcol;
      crossover = 0;
      if (zapper_at(id, zapcount) || (zapper_at(id, zapcountwas) && crossed)) zapped(1);
      return 1;
    }
    case MISSION_STEP_SQUISHER:
      if (squisher_out(id, zapcount)) zapped(1);
      return 1;
    case MISSION_STEP_SIZZLER:
      if (sizzlerhit()) zapped(1);
      return 1;
    case MISSION_STEP_DOOR:
      if (fprnt == PRINT_DOORWAY)
        doorway = 1;
      else
        missiondoor();
      zap_move();
      return 1;
    case MISSION_STEP_FLOPPY:
      if (fprnt != PRINT_TAKEN) {
        cell.print = PRINT_TAKEN;
        gotfloppy = 1;
        colormitem(5);
        clearscreen(18);
        talk(217, 19, 1);
        bottommenu();
      }
      return 1;
    case MISSION_STEP_COMPUTER:
      if (gotfloppy == 1) {
        say(module == MAP_MISSION ? 218 : 219, 19);
        gotfloppy = 2;
      } else if (gotfloppy == 0) {
        say(220, 19);
      }
      return 1;
    case MISSION_STEP_PERSON:
      if (module == MAP_MISSION)
        say(gotfloppy != 2 ? 221 : 222, 17);
      else
        capture();
      return 1;
    case MISSION_STEP_ESCAPE:
      if (module == MAP_MISSION) {
        if (gotfloppy == 2)
          rescue();
        else
          say(223, 17);
        return 1;
      }
      // In the lair and the key quest the exit is a barrier that opens once the disk is read, not
      // an ending.
      if (gotfloppy == 2) return 1;
      say(224, 17);
      hitwall = entry_hitwall;
      return 0;
    case MISSION_STEP_LETTER:
      if (fprnt != PRINT_TAKEN) bonusword();
      return 1;
    case MISSION_STEP_WATER:
      if (gotscuba == 1) return 1;
      say(module == MAP_MISSION ? 225 : 226, 17);
      hitwall = entry_hitwall;
      return 0;
    case MISSION_STEP_SCUBA:
      if (module == MAP_KEYQUEST) {
        keycolor2();
      } else if (fprnt != PRINT_TAKEN) {
        cell.print = PRINT_TAKEN;
        gotscuba = 1;
        talk(227, 20, 1);
      }
      return 1;
    case MISSION_STEP_FENCE: {
      const int fence = m_num;
      zapped(1);
      // Losing the last life leaves the map, and the fence must not be drawn over the screen that
      // follows.
      if (!still_here()) return 0;
      WaitForTimerToElapse(StartTimer(), 3);
      m_num = fence;
      printmission();
      return 0;
    }
    case MISSION_STEP_WALL:
    default:
      hitwall = entry_hitwall;
      return 0;
  }
}

void printmission() {
  if (!on_map(m_num)) return;
  const missioncell& cell = mission[m_num];
  if (cell.print == PRINT_HIDDEN) return;
  gorow(m_num, length, startrow, startcol);
  od_set_cursor(frow, fcol);
  if (cell.print == PRINT_TAKEN) {
    od_disp_str(" ");
    return;
  }
  const unsigned char g = static_cast<unsigned char>(cell.glyph[0]);
  if (is_moving(g)) {
    // The hazards are the phase clock's to draw (zap_move); the square an
    // agent just left is cleared, so that no figure stays behind on it. An
    // agent that stood still has left no square: its own shows the agent,
    // in red when the hazard has just hit it.
    if (frow != crow || fcol != ccol) od_disp_str(" ");
    return;
  }
  // The background fills the high four bits: foreground 4 on background 8 gives 4 + 128 = 132, a
  // flashing glyph.
  od_set_attrib(cell.foreground + 16 * cell.background);
  od_disp_str(cell.glyph);
}

void redrawmiss() {
  colorback(0);
  colormitem(15);
  clearscreen(1);
  od_draw_box(1, 1, 54, 16);
  const int saved = m_num;
  for (int c = 0; c < missionmax; ++c) {
    // Hidden cells need no test here, as printmission skips them.
    if (mission[c].glyph[0] == ' ' || is_moving(glyph_at(c))) continue;
    m_num = c;
    printmission();
  }
  m_num = saved;
  zap_move();
  if (module_now() != MAP_LAIR) mission_menu();
  stat_box();
  got_em();
  score_mlife();
  blueguy();
}
