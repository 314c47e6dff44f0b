// The status box: the panel at columns 55..78, rows 1..16, that shows the
// agent's values beside the zone, center, mission and battle screens. A
// screen draws the whole box with stat_box(); code that changes a value
// redraws only that value with its score_... routine.
#pragma once

// The anchor of the box: left is the labels' column plus one, base the first
// content row. Set once, never changed.
extern int left;
extern int base;

// Frame, separators, then stat_headers().
void stat_box();
// Labels, alias, the bottom menu, then stat_values().
void stat_headers();
// Rank and shares, then experience, gleckles, life and waves.
void stat_values();
// Experience, then rank_increase().
void score_exper();
void score_gleckles();
void score_life();   // life/max and capsules
void score_waves();
void score_battles();
void score_challs();
// Mode 1 the whole "Gleckle Quota:" line; mode 2 the number alone.
void score_quota(int mode);
// The "Map/Danger:" line with p_zone and difficulty.
void score_zones();
// Registers the values core code redraws (core/standing.h).
void status_register();
