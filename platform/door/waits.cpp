// The observers of the kit's waits: told, with every line's byte counts,
// each time the kit begins to wait with its output sent.
#include "platform/door/kit.h"
#include "platform/door/od.h"

namespace od {

namespace {

od_line_tally tally(const Line& line) {
  od_line_tally t;
  if (!line.open()) return t;
  t.out_fd = line.out_fd();
  t.sent = line.sent();
  t.received = line.received();
  return t;
}

bool same(const od_line_tally& a, const od_line_tally& b) {
  return a.out_fd == b.out_fd && a.sent == b.sent && a.received == b.received;
}

bool same(const od_wait_report& a, const od_wait_report& b) {
  return a.kind == b.kind && same(a.remote, b.remote) && same(a.console, b.console) && same(a.errors, b.errors);
}

}  // namespace

void report_wait(od_wait_kind kind) {
  Kit& k = kit();
  if (k.wait_observer_count == 0 || !k.started) return;
  flush();
  // A key is not taken while its escape sequence may still go on.
  if (kind == OD_WAIT_KEY && (!k.keys.empty() || k.remote_keys.waiting() || k.console_keys.waiting())) return;
  od_wait_report report;
  report.kind = kind;
  report.remote = tally(k.remote);
  report.console = tally(k.console);
  report.errors.out_fd = 2;
  report.errors.sent = k.errors_sent;
  if (k.wait_told && same(report, k.last_wait)) return;
  k.last_wait = report;
  k.wait_told = true;
  for (int i = 0; i < k.wait_observer_count; ++i) k.wait_observers[i](report);
}

}  // namespace od

void od_observe_waits(od_wait_observer observer) {
  od::Kit& k = od::kit();
  if (observer == nullptr || k.wait_observer_count >= 8) return;
  k.wait_observers[k.wait_observer_count++] = observer;
}
