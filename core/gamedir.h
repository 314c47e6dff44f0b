// The game directory at start-up: every file xybor-data built there (its
// list XYBOR.LST, share/manifest.h) must be present, or the program ends at
// once with a message naming what is missing, on standard error and in the
// door log, and exit code 3, before it opens or writes anything. A killed
// build or a directory copied in part is never played in. Nor is a table
// the game only reads (the texts, zones, missions, droids and goods) that is
// damaged: a record cut short, a header count other than the records
// there, or an index that cannot be read ends the program the same way, naming the file, the damage and how
// to get a sound copy.
#pragma once

void check_game_directory();
