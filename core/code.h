// Program-wide state set at start-up: the table store's code block, the node
// number, the editor flag, the game mode and the droid level. Defined in startup.cpp.
#pragma once

#include "platform/table/d4.h"

// The one code block of the table store; every table of the run is opened on it.
extern CODE4 code;
// The caller's node: the command line's, else the drop file's; 99 in local
// play. The kit locks the same node in NODES.LCK.
extern int nodenum;
// 1 while the sysop agent editor runs: redraw() redraws the editor then.
extern int editmode;
// This run's game mode: 1 short, 2 long (the daily allowances). Read from
// the `maint` table at the opening screen by the sysop area (sysop/maint.h).
extern int shortgame;
// The droid level of the current zone, 1..52; 0 until the first zone set it.
// Set by the zone (zonediff, zone/level.h) and by a lost battle; read by the
// battles, the diamond payout and the status box's danger.
extern int difficulty;
