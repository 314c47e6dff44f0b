// The tables of core/ as the program has them: every area's rows
// registered, once in a test program (a second registration would be a
// program fault).
#pragma once

#include "app/areas.h"

inline void register_area_rows() {
  static const bool registered = (register_areas(), true);
  (void)registered;
}
