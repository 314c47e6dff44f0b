// The values of the status box as the code of core/ redraws them. The box
// is the scores area's (scores/status.h), which registers the routine of
// each value once at start-up; a core routine that changes a value asks for
// that value to be redrawn here. A value without a routine is not redrawn.
#pragma once

enum standing_value {
  STANDING_LIFE,      // life/max and the capsules
  STANDING_GLECKLES,
  STANDING_EXPER,     // with the rank increase it may bring
  STANDING_WAVES,
  STANDING_BATTLES,
  STANDING_CHALLS,   // agent challenges left today
  STANDING_COUNT,
};

void register_standing(standing_value value, void (*draw)());
void show_standing(standing_value value);
