// The wiring of the game's areas into the tables of core/: the module table
// (core/modules.h), the loop's keys (core/commands.h), the events between
// steps (core/events.h), the center's rooms (center/rooms.h), what a
// meeting on the zone map calls (zone/agents.h) and the stranger's lab
// offer (zone/stranger.h). This is
// the one place of core/ that names the areas: it is part of the program's
// entry, not of the core library, and core/ itself includes no area header.
#pragma once

// Calls every area's register function once; the program's entry calls it
// before xybor_main, and so does any other program that runs the loop.
void register_areas();
