// The roaming lab: the stranger's offer of the lab's goods out on the zone
// map. One accepted offer allows 2 or 3 purchases over at most four visits
// of the lab screen.
#include "center/center.h"
#include "center/goods.h"
#include "center/store.h"
#include "core/loop.h"
#include "core/talk.h"
#include "share/prompt.h"
#include "share/screen.h"
#include "share/timing.h"

namespace {

constexpr int kMaxVisits = 4;

void visit_lab() {
  openstore();
  supplies(goods::DEPT_LAB);
  closestore();
}

}  // namespace

void laboffer() {
  talk(144, 17, 1);
  if (yesorno(19, 35) == 1) {
    boughtlab = 0;
    labmax = randnum(2) + 1;
    for (int visit = 1; visit <= kMaxVisits; ++visit) {
      visit_lab();
      if (boughtlab >= labmax || visit == kMaxVisits) break;
      talk(145, 17, 1);
      if (yes_no(17, 48) != 1) break;
    }
    clearscreen(1);
  }
  talk(146, 17, 1);
  yes(19, 1);
  redraw();
}
