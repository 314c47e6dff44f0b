/*
 * Runs the areas' register functions; call it once, since a second registration is a fault.
 */
#include "core/areas.h"

#include "center/center.h"
#include "scores/rankings.h"
#include "scores/status.h"
#include "sysop/maint.h"
#include "zone/zone.h"

void register_areas() {
  sysop_register();
  zone_register();
  center_register();
  scores_register();
  status_register();
}
