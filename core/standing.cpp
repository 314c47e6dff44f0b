/*
 * Dispatches redraw requests through an array of function pointers indexed by value; a later
 * registration replaces the earlier one.
 */
#include "core/standing.h"

namespace {
void (*draws[STANDING_COUNT])() = {};
}  // namespace

void register_standing(standing_value value, void (*draw)()) {
  if (value >= 0 && value < STANDING_COUNT) draws[value] = draw;
}

void show_standing(standing_value value) {
  if (value >= 0 && value < STANDING_COUNT && draws[value] != nullptr) draws[value]();
}
