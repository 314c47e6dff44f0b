// The command loop, the modules and the events between steps.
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
};

// Battle modules 4, 5, 10; mission modules 3, 6, 9.
bool battle_module(int module);
bool mission_module(int module);

// Loop state, reset at every program start.
extern int movecounter;   // zone steps since the last battle reset
extern int dobattle;      // the step count of the next battle offer (22..70)
extern int doroam;        // 1 once a roaming encounter has started this run
extern int previouszone;  // the zone whose map is loaded, 0 none

// flushplayer(), then enter the module in p_module (load and draw it).
void setmodule();
// Redraws the current module (or the editor while editmode is 1).
void redraw();
// The command loop; never returns (ends through od_exit).
[[noreturn]] void playgame();
// Acts on one key of the command loop (the table of keys).
void command_key(int key);
// The events between moves.
void gameloop();
// The menu line at row 23 for the current module.
void bottommenu();
// HELP.TXT, "Any Key...".
void help();
// 1 when the agent may leave (pays the night in the center), 0 when not.
int quitzap();
