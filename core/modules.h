// The module table: what each value of p_module is. One row per module
// number holds everything the command loop, the movement code, login, the
// daily hints and the radar ask of the module the agent is in, so no other
// code tests the number.
//
// A module's row is one constant in the area that owns the map, written
// with designated initialisers (a field left out keeps its default below),
// and registered from the area's register function:
//
//   constexpr module_row kCenter = {           // center/module.cpp
//       .number = MODULE_CENTER,
//       .radar = "Center",
//       .keys = ALLOW_WALKING | ALLOW_ROOMS,   // the loop's keys it allows
//       .hints = HINTS_CENTER,
//       .resume = RESUME_CELL,
//       .map_length = 30,
//       .quit_costs = true,
//       .enter = enter,                        // setmodule()
//       .redraw = redrawcenter,                // redraw()
//       .step_check = do_center,               // move(): may the agent stand on m_num
//       .cell_redraw = printcenter,            // move(): draw the cell m_num just left
//       .leave_south = leave_south,
//   };
//   void center_register() { register_module(kCenter); ... }
//
// and the program's wiring (app/areas.cpp) calls center_register() once
// before the loop runs. A new module number is a new folder plus its row. A
// hook left empty does nothing; a module without a step check refuses every
// step.
//
// A number no area registers (the unassigned 7, and 8, 11 to 15) keeps the
// table's own row: it allows the walking keys (7 only Q), enters and redraws
// nothing and refuses every step; login sends an agent stored in one to the
// center.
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

// The beginner's hint shown before each key while the rank is 5 or below.
enum module_hints {
  HINTS_NONE,
  HINTS_CENTER,  // 103 with life below 2, else 102
  HINTS_ZONE,    // by steps since the battle reset and battles left (core/daily.cpp)
};

// Where an agent stored in the module resumes: what save_player() keeps
// and what login accepts.
enum module_resume {
  RESUME_ZONE,       // stored in the zone module, on the zone cell it left to come here
  RESUME_CELL,       // stored here, on its cell of the map (map_length cells a row)
  RESUME_ZONE_CELL,  // the zone map: its cell, kept one step inside a rim door, in a zone of the world
};

// The daily allowance a battle reset in the module spends (resetbattle()).
enum module_spends {
  SPENDS_BATTLE,     // one of the day's battles
  SPENDS_CHALLENGE,  // one of the day's challenges
  SPENDS_NOTHING,    // Dr. Xybor's door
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
  module_hints hints = HINTS_NONE;
  module_resume resume = RESUME_ZONE;
  int map_length = 0;  // RESUME_CELL, RESUME_ZONE_CELL: cells a row of the stored map (16 rows)
  // Each step counts toward the day's battle offer while battles are left.
  bool battle_steps = false;
  // The roaming agents, the trap, Venus and the mission offer come between
  // its steps.
  bool zone_events = false;
  // Q (and the quarters' night) asks a price for staying; elsewhere it is free.
  bool quit_costs = false;
  module_spends spends = SPENDS_BATTLE;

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

// The row of a module number: the registered one, else the table's own row
// for that number (a blank row, number -1, for a number outside the table).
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
