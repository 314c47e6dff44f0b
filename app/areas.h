// The wiring: the one place that names every area. Each area fills the rows
// of the registries the floors below it declare (the module table
// core/modules.h, the loop's keys core/commands.h, the events between steps
// core/events.h, the center's rooms center/rooms.h, a meeting's calls
// zone/meeting.h, ...) from its own register function; the wiring calls
// those functions, the center's before comm's (comm adds to the center's
// rooms).
#pragma once

// Calls every area's register function once; the program's entry calls it
// before xybor_main, and so does any other program that runs the loop.
void register_areas();
