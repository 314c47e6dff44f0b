// The mission maps: a mission proper (module 3: find the floppy disk, have
// the computer read it, reach the exit and the hostage is free), a key
// quest (module 9: reach the coloured key) and Dr. Xybor's lair (module 6:
// reach the doctor). All three load from the `mission` table, whose
// layout 0 is also the center's map. This module owns the table, the
// mission grid, the values of the mission being played and `missioncall`.
// A map lives from its load to one of its endings, which put the agent back
// on the zone map; nothing of it is kept but the rewards in the agent record.
#pragma once

#include <cstdint>

#include "mission/rules.h"
#include "platform/table/d4.h"

// ---- the table (table.cpp) ----
extern DATA4* missiontable;
// The fields of the layout being loaded.
extern FIELD4 *d_mitem, *d_mroom_id, *d_mitem_id;

// Opens `mission` read-only at the top (record order, no tag); a table
// that cannot be opened ends the program through the table store's exit.
void openmission();
void closemission();
// The field prefix + layout ("mitem0", "mroom_id75", ...) of the open table;
// a missing field ends the program through the table store's exit.
FIELD4* missionfield(const char* prefix, int layout);
// Binds d_mitem, d_mroom_id, d_mitem_id to the fields of layout `layout`.
void assignlayout(int layout);

// ---- the grid (load.cpp) ----
// Print states of a cell.
enum { PRINT_HIDDEN = 0, PRINT_SHOWN = 1, PRINT_TAKEN = 3, PRINT_DOORWAY = 4 };

struct missioncell {
  char glyph[2];  // one-character strings
  char room[2];
  char item[2];
  std::int16_t foreground;
  std::int16_t background;  // 8 makes the glyph flash
  std::int16_t print;       // PRINT_...
};
// Room for the lair's 864 cells and one more, which a scattered item can
// land on and which is never drawn.
enum { MISSION_GRID = 865 };
extern missioncell mission[MISSION_GRID];
// Cells of the map loaded: 480, or 864 in the lair.
extern int missionmax;

// The values of the mission being played, reset at every load.
extern int m_life;       // 3 at the start, never above
extern int gotfloppy;    // 0 no disk, 1 carried, 2 read by the computer
extern int gotscuba;     // 1: the diving gear is carried
extern int word;         // the bonus word's progress (rules.h)
extern int gotz, gota, gotp1, gotp2, gote, gotr, gots;
extern int hostage;      // the cell the hostage stands on
// The phase clock (play.cpp).
extern int zapcount, zapcountwas, zapreverse;
// 1 once the agent stepped on a door it had used; kept for the run.
extern int doorway;
// The print state of the cell being handled.
extern int fprnt;
// A zapper drawn onto the agent's square, and that square's row and column.
extern int crossover, zaprow, zapcol;

// Mission glyph strings, set at every load.
// (The key-quest item `scuba` is the zone's string, shared.)
extern char electric[2], club[2], water[2], bopper[2], star[2], escape[2],
    squisherd[2], squisheru[2], sizzler[2], floppy[2], comp1[2], comp2[2], zz[2], pp[2],
    rr[2], ss[2];

// Geometry and the per-mission values for p_module; binds the layout's
// fields (p_currmiss for a mission, 75 for a key quest, 97 for the lair).
void assignmission();
void copystrings();
// Loads the map of p_module and draws it. A map the table holds damaged
// (short, a glyph no terminal shows, no way to its end) ends the mission
// at once with a message, the agent back on the zone map.
void missionstruct();
void mission_scatter();
void missionsetup();
// Texts 214 and 215 (a mission) or 216 (a key quest).
void mission_menu();

// ---- play (play.cpp) ----
void zapcounter();  // one tick, then zap_move()
void zap_move();    // the hazards of the agent's room for this phase
void missiondoor(); // opens the room behind the door at m_num
// The step check of modules 3, 6 and 9: m_num is the target cell and
// (crow, ccol) already the target; 1 the agent may stand there, 0 not.
int do_mission();
void printmission();  // draws cell m_num by its print state
void redrawmiss();

// ---- hazards (hazards.cpp) ----
void zapper_f();
void sizzler_f();
void squisher();
int sizzlerhit();

// ---- life, pick-ups and the bonus word (objects.cpp) ----
// The agent is hit for n lives; the last life lost ends the mission.
void zapped(int n);
int heart_f();  // 1 when a life was gained
void score_mlife();
void bonusword();
void bonus(long n);
void got_em();

// ---- endings (endings.cpp) ----
void rescue();   // module 3 won
void capture();  // Dr. Xybor reached
// The key quest's hand-back: the key of the running quest is taken
// (p_keyquest K becomes K + 1, text 239..248), then the zone map.
void keycolor2();
void keycolor1();   // the key's colour for the cell at m_num
int keycolor3();    // the key quest's layout, 75
// The lair's start, once Dr. Xybor's droid is beaten at his door.
void enter_lair();
// Back on the zone map, saved (p_module 2, setmodule).
void leave_mission();
// True from a map's first drawing until the agent leaves it.
bool mission_map_loaded();
void set_mission_map_loaded(bool loaded);

// The rows of modules 3, 6 and 9, the mission offer between steps and the
// chief tester's "+", "&" and "!"; called once by the program's entry.
void mission_register();

// The operations of missioncall. A number it does not know is a program
// fault (share/fault.h).
enum mission_operation {
  MISSION_REDRAW = 1,  // redrawmiss
  MISSION_LOAD = 2,    // missionstruct: load and draw
  MISSION_CELL = 3,    // printmission: the cell the agent left
  MISSION_TICK = 4,    // zapcounter, before every step
  MISSION_OPEN = 5,    // openmission (the center's load)
  MISSION_CLOSE = 6,   // closemission
};
void missioncall(int type);
