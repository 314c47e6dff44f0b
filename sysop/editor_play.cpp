/*
 * Decides whether the current agent may be changed: node_in_play judges the stored node number,
 * and agent_changeable refreshes the record before testing it and explains a refusal on screen.
 */
#include "sysop/editor_play.h"

#include "core/player.h"
#include "core/talk.h"
#include "platform/door/nodelock.h"
#include "platform/door/od.h"
#include "share/prompt.h"
#include "share/screen.h"

namespace {
constexpr int kLocalNode = 99;
}

int node_in_play() {
  int node = f4int(p_node);
  if (node <= 0) return 0;
  if (node == kLocalNode) return node;
  return od::node_lock_holder(".", node) > 0 ? node : 0;
}

bool agent_changeable() {
  // Only a current record can be refreshed; the deleted mark and node are tested after this.
  if (!d4eof(players) && !d4bof(players)) d4refresh(players);
  if (d4eof(players) || d4bof(players) || d4deleted(players)) {
    talk(521, 19, 1);
    anykey();
    clearscreen(19);
    return false;
  }
  int node = node_in_play();
  if (node == 0) return true;
  talk(520, 19, 1);
  clearset(20, 1);
  od_printf("`b g`Node: `b y`%d", node);
  anykey();
  clearscreen(19);
  return false;
}
