/*
 * Copies one zone's column of the zone table into an array of cells and draws the map from it.
 * zonestruct() loads the array and keeps the table open only meanwhile; zonesetup() then places
 * the agent and draws, so it needs a loaded array. Drawing goes through the shared m_num:
 * printzone() takes no argument and draws whichever cell m_num names.
 */
#include "zone/grid.h"

#include <cstdio>
#include <cstring>

#include "core/move.h"
#include "core/player.h"
#include "core/tables.h"
#include "platform/door/od.h"
#include "scores/status.h"
#include "share/cells.h"
#include "share/screen.h"
#include "share/zone_glyphs.h"
#include "zone/agents.h"
#include "zone/keys.h"
#include "zone/scatter.h"

zonecell zone[ZONE_GRID];
int zonemax = ZONE_CELLS;

char centerdoor[2] = ">";
char xybordoor[2] = "\\";
char scuba[2] = "\x14";

DATA4* zonetable = nullptr;
FIELD4* z_zone = nullptr;

int zonecolor(unsigned char glyph) { return zone_glyph_of(glyph).colour; }

// Set by the load and again by zonesetup(), since entering a zone already in memory skips the load
// and gorow() still needs these values.
void zonevars() {
  length = ZONE_LENGTH;
  zonemax = ZONE_CELLS;
  startrow = 1;
  startcol = 0;
}

void openzone() {
  zonetable = open_table("zone", TABLE_READ_ONLY);
  d4top(zonetable);
}

void closezone() {
  if (zonetable) d4close(zonetable);
  zonetable = nullptr;
  z_zone = nullptr;
}

void assignzone() {
  char name[16];
  std::snprintf(name, sizeof name, "zone%d", f4int(p_zone));
  // A zone without a column: the table is not the one the game ships.
  z_zone = bind_field(zonetable, name);
}

void zonestruct() {
  m_num = 0;
  std::strcpy(centerdoor, ">");
  std::strcpy(xybordoor, "\\");
  std::strcpy(scuba, "\x14");
  keyquest5();
  openzone();
  zonevars();
  assignzone();
  d4top(zonetable);
  for (int i = 0; i < ZONE_CELLS; ++i) {
    char glyph = static_cast<char>(GLYPH_FREE);  // past the table's end
    if (!d4eof(zonetable)) glyph = f4str(z_zone)[0];
    zone[i].glyph[0] = glyph;
    zone[i].glyph[1] = '\0';
    zone[i].background = 0;
    zone[i].foreground = static_cast<std::int16_t>(zonecolor(static_cast<unsigned char>(glyph)));
    if (glyph == xybordoor[0]) {
      // keyquest4() runs with m_num on the door's cell; after the loop m_num goes back to 0.
      m_num = i;
      keyquest4();
    }
    d4skip(zonetable, 1);
  }
  closezone();
  m_num = 0;
  scatter_gleckles(SCATTER_LOAD);
}

void zonesetup() {
  zonevars();
  m_num = f4int(p_position);
  gorow(m_num, length, startrow, startcol);
  // Current and previous square start out equal, so printothers() takes the agent's own cell as
  // the one it came from.
  crow = prow = frow;
  ccol = pcol = fcol;
  redrawzone();
}

void redrawzone() {
  colormitem(15);
  clearscreen(1);
  const int saved = m_num;
  for (int i = 0; i < ZONE_CELLS; ++i) {
    // The screen was just cleared, so free cells need no output.
    if (zone[i].glyph[0] == GLYPH_FREE) continue;
    m_num = i;
    printzone();
  }
  m_num = saved;
  stat_box();
  score_battles();
  score_challs();
  score_quota(1);
  score_zones();
  // Comes after the cells, which would otherwise be drawn over the other agents' figures.
  printothers(OTHERS_REDRAW);
  blueguy();
}

void printzone() {
  if (m_num < 0 || m_num >= ZONE_CELLS) return;  // cell 864 is never drawn
  const zonecell& cell = zone[m_num];
  gorow(m_num, length, startrow, startcol);
  od_set_cursor(frow, fcol);
  // Foreground 14 on background 1 gives attribute 30.
  od_set_attrib(cell.foreground + 16 * cell.background);
  od_printf("%s", cell.glyph);
}
