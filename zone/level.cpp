#include "zone/level.h"

#include "core/player.h"

int maxzones = MAXZONES;

namespace {

// The droid level of each zone, by zone number; 0 where a zone has none of
// its own. Levels rise from zone 1 toward Dr. Xybor's zone 42 (level 52).
constexpr int kLevel[MAXZONES + 1] = {
    0,
    1,  2,  9,  10, 17, 18, 19, 26, 27, 28,   // 1..10
    4,  3,  8,  11, 16, 15, 20, 25, 24, 29,   // 11..20
    5,  6,  7,  12, 13, 14, 21, 22, 23, 30,   // 21..30
    6,  0,  0,  45, 44, 43, 36, 35, 34, 31,   // 31..40
    7,  52, 51, 46, 47, 42, 37, 38, 33, 32,   // 41..50
    8,  51, 50, 49, 48, 41, 40, 39, 40, 39,   // 51..60
    9,  0,  0,  0,  47, 46, 45, 42, 41, 38,   // 61..70
    10, 11, 12, 23, 24, 25, 44, 43, 36, 37,   // 71..80
    15, 14, 13, 22, 21, 26, 29, 30, 35, 34,   // 81..90
    16, 17, 18, 19, 0,  27, 28, 31, 32, 33,   // 91..100
};

}  // namespace

int zone_level(int zone_number) {
  if (zone_number < 1 || zone_number > MAXZONES) return 0;
  return kLevel[zone_number];
}

void zonediff() {
  const int level = zone_level(f4int(p_zone));
  if (level > 0) difficulty = level;
}
