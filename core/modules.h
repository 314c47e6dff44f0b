// The module table: what each value of p_module is. One row per module
// number holds everything the command loop, the movement code and the radar
// ask of the module the agent is in, so no other code switches on the
// number.
//
// The rows of the numbers the game knows (0 to 10) start in modules.cpp with
// the loop's facts: the keys each module allows, how it is walked, its
// bottom menu and its radar label. The behaviour (enter, redraw, step check,
// cell redraw, ...) belongs to the area that owns the map, and the area
// registers it from its own folder:
//
//   void center_register() {            // center/module.cpp
//     module_row row = module_row_for(MODULE_CENTER);
//     row.enter = enter;                // setmodule()
//     row.redraw = redrawcenter;        // redraw()
//     row.step_check = do_center;       // move(): may the agent stand on m_num
//     row.cell_redraw = printcenter;    // move(): draw the cell m_num just left
//     register_module(row);
//   }
//
// and the program's entry calls center_register() once before the loop runs
// (app/areas.cpp). A new module number is a new folder plus its row: start
// from module_row_for(N) (a row that allows the walking keys and does nothing) and
// fill it in. A hook left empty does nothing; a module without a step check
// refuses every step.
//
// The areas register their rows from their register functions, which
// app/areas.cpp lists. A module no area registers (in this program the trap
// game 0 and the unassigned 7) enters and redraws nothing and refuses every
// step; login sends an agent stored in one to the center.
//
// This header includes nothing: every area may include it for MODULE_*.
#pragma once

// Values of p_module.
enum {
  MODULE_TRAP = 0,
  MODULE_CENTER = 1,
  MODULE_ZONE = 2,
  MODULE_MISSION = 3,
  MODULE_BATTLE = 4,
  MODULE_DOORBATTLE = 5,
  MODULE_LAIR = 6,
  MODULE_UNASSIGNED = 7,
  MODULE_KEYQUEST = 9,
  MODULE_CHALLENGE = 10,
  MODULE_NUMBERS = 16,  // rows the table holds: 0 .. MODULE_NUMBERS - 1
};

// The keys of the loop that only some modules allow (module_row::keys).
enum : unsigned {
  ALLOW_LIFE = 1u << 0,       // L reloads life (elsewhere text 8)
  ALLOW_INVENTORY = 1u << 1,  // N shows the inventory and the keys
  ALLOW_PHONE = 1u << 2,      // * calls another node
  ALLOW_QUIT = 1u << 3,       // Q asks quitzap() (elsewhere the default action)
  ALLOW_ROOMS = 1u << 4,      // the center's room letters
  ALLOW_LEAVE = 1u << 5,      // Y leaves a battle
  ALLOW_ZONEPACK = 1u << 6,   // Z opens the zone pack
  // What a module allows unless its row says otherwise.
  ALLOW_WALKING = ALLOW_LIFE | ALLOW_INVENTORY | ALLOW_PHONE | ALLOW_QUIT,
};

// How the direction keys move the agent in a module.
enum module_walk {
  WALK_MAP,      // a map of cells with the rim and the repeat rule of a blocked step
  WALK_MISSION,  // a mission map: no diagonal steps (they stand still)
  WALK_ARENA,    // the battle arena: the arena takes the direction itself
};

struct module_row {
  int number = -1;
  const char* radar = "";  // the radar tracker's word for an agent in it
  unsigned keys = ALLOW_WALKING;
  module_walk walk = WALK_MAP;
  // Modules 3 and 9: the agent starts on the entrance square left of the
  // map (column 3), and the first step puts it on row 8, column 4.
  bool entrance = false;
  // Modules 5 and 10: a step that enters the module ends there (the battle
  // has drawn its own screen).
  bool step_enters = false;
  // Module 10 draws its own agents: move() does not draw the agent.
  bool draws_agent = true;
  // Row 17 (the hit message and its clearing) starts at this column.
  int message_col = 1;
  // The bottom menu at row 23: a text number and its style (1 talk, 3 talk3).
  int menu_text = 194;
  int menu_style = 3;

  void (*enter)() = nullptr;         // setmodule(): load and draw the module
  void (*redraw)() = nullptr;        // redraw()
  int (*step_check)() = nullptr;     // move(): 1 the agent may stand on m_num
  void (*cell_redraw)() = nullptr;   // move(): draw cell m_num, the cell just left
  void (*after_step)() = nullptr;    // move(): after an allowed step and its redraw
  void (*arena_step)(int direction) = nullptr;  // WALK_ARENA: the direction typed
  // south(direction) asks it first: true when the step left the map through
  // an exit of its own (the center's bottom wall) and is done.
  bool (*leave_south)(int direction) = nullptr;
  void (*tick)() = nullptr;          // gameloop(): the module's own step event
};

// The row of a module number: the registered one, else the table's start
// row for that number (a blank row for a number the table does not know).
module_row module_row_for(int number);
// Replaces the row of row.number. A number outside 0 .. MODULE_NUMBERS - 1
// is a fault of the program: it is logged and, in the test build, aborts.
void register_module(const module_row& row);
// The row of the agent's module (p_module); the blank row before login.
const module_row& current_module();
const module_row& module_at(int number);

// Battle modules 4, 5, 10 (walked as an arena); mission modules 3, 6, 9.
bool battle_module(int module);
bool mission_module(int module);
