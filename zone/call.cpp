#include "zone/zone.h"

void zonecall(int type) {
  switch (type) {
    case 1: zonediff(); break;
    case 2: redrawzone(); break;
    case 3: zonestruct(); break;
    case 4: zonesetup(); break;
    case 5: printzone(); break;
    default: break;  // 6 and 7 belong to the scattered diamonds and the stranger
  }
}
