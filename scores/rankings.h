// The listing screens over all agents in experience order: the rankings
// ("AGENT RANKS", "ROMANCE RATINGS") and the "ZONE RADAR TRACKER". Each
// flushes the caller's own record first and leaves the `players` table on
// it again, with the p_name tag selected.
#pragma once

// 1 by alias; 2 by user name with the day of last play; 3 romance ratings.
void scores(int type);
// The radar tracker (callers pass 1).
void scanner(int type);
// The radar's label for a module number (its row of the module table); ""
// for a module without one.
const char* module_label(int module);
// Registers the loop's keys S, "{" and "}".
void scores_register();
