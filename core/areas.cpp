#include "core/areas.h"

#include "center/center.h"
#include "scores/rankings.h"
#include "zone/zone.h"

void register_areas() {
  zone_register();
  center_register();
  scores_register();
}
