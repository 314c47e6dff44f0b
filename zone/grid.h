// The zone map in memory: the current zone's 864 cells read from the
// `zone` table, their colours, and the drawing of the map. One zone is held
// at a time; changes made to the grid (diamonds picked up or scattered) last
// until the next load, which always starts again from the table.
#pragma once

#include <cstdint>

#include "platform/table/d4.h"
#include "share/world.h"

struct zonecell {
  char glyph[2];          // the character, then a terminator
  std::int16_t foreground;  // PC colour 0..15
  std::int16_t background;  // always 0 on the zone map
};

// Cells of the map (16 rows of 54) and the grid, one cell more than the map:
// cell 864 is never loaded or drawn.
enum { ZONE_GRID = ZONE_CELLS + 1 };
extern zonecell zone[ZONE_GRID];
extern int zonemax;

// Glyph strings set at the start of every zone load.
extern char centerdoor[2];  // ">": the door into the center
extern char xybordoor[2];   // "\": droid door; in zone 42 Dr. Xybor's door
extern char scuba[2];       // character 20: key-quest item

// The `zone` table, open only while a zone loads, and the field of the
// agent's zone ("zone" + p_zone).
extern DATA4* zonetable;
extern FIELD4* z_zone;

// The foreground a glyph of the layout is drawn in (its row of
// share/zone_glyphs.h). The droid door "\" takes the zone's key colour; this
// gives the colour the door has before a key colour is applied.
int zonecolor(unsigned char glyph);

// length 54, zonemax 864, startrow 1, startcol 0.
void zonevars();
void openzone();
void closezone();
void assignzone();
// Loads the agent's zone (p_zone) from the table into the grid and
// scatters the day's diamonds on it (scatter_gleckles(SCATTER_LOAD)).
void zonestruct();
// Places the agent at p_position and draws the zone.
void zonesetup();
// Clears the screen and draws the map, the status box, the other agents of
// the zone and the agent.
void redrawzone();
// Draws cell m_num.
void printzone();
