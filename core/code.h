// Program-wide state set at start-up: the table store's code block, the node
// number and the editor flag. Defined in startup.cpp.
#pragma once

#include "platform/table/d4.h"

// The one code block of the table store; every table of the run is opened on it.
extern CODE4 code;
// The caller's node: from the command line, 99 in local play.
extern int nodenum;
// 1 while the sysop agent editor runs: redraw() redraws the editor then.
extern int editmode;
