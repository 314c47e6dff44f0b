// The command loop, the module switch and the events between steps. The
// module numbers and the module table are in core/modules.h, the loop's key
// table in core/commands.h, the events between steps in core/events.h.
#pragma once

#include "core/commands.h"
#include "core/modules.h"

// Loop state, reset at every program start.
extern int movecounter;   // zone steps since the last battle reset
extern int dobattle;      // the step count of the next battle offer (22..70)
extern int doroam;        // 1 once a roaming encounter has started this run
extern int previouszone;  // the zone whose map is loaded, 0 none

// flushplayer(), then enter the module in p_module (its row's enter).
void setmodule();
// Redraws the current module (its row's redraw; the screen is cleared while
// editmode is 1).
void redraw();
// The command loop; never returns (ends through od_exit).
[[noreturn]] void playgame();
// The events between moves (core/events.h).
void gameloop();
// The menu line at row 23 for the current module.
void bottommenu();
// HELP.TXT, "Any Key...".
void help();
// 1 when the agent may leave (pays the night in the center), 0 when not.
int quitzap();
