/*
 * Each public call takes the mutex, sweeps stale records out of the whole map and only then looks
 * at the one address, so an expired record never counts.
 */
#include "serve/throttle.h"

namespace serve {

// The caller must already hold mutex_, which is not recursive.
void Throttle::forget_old_locked(long now_ms) {
  for (auto it = records_.begin(); it != records_.end();) {
    if (now_ms - it->second.last_ms > kForgetMs)
      it = records_.erase(it);
    else
      ++it;
  }
}

void Throttle::failed(const std::string& address, long now_ms) {
  std::lock_guard<std::mutex> hold(mutex_);
  forget_old_locked(now_ms);
  Record& r = records_[address];
  ++r.failures;
  r.last_ms = now_ms;
}

int Throttle::failures(const std::string& address, long now_ms) {
  std::lock_guard<std::mutex> hold(mutex_);
  forget_old_locked(now_ms);
  auto it = records_.find(address);
  return it == records_.end() ? 0 : it->second.failures;
}

long Throttle::delay_ms(const std::string& address, long now_ms) {
  std::lock_guard<std::mutex> hold(mutex_);
  forget_old_locked(now_ms);
  auto it = records_.find(address);
  if (it == records_.end() || it->second.failures < kFailuresPerLine) return 0;
  int doublings = it->second.failures - kFailuresPerLine;
  // Seven failures give 1000 << 2 = 4000 ms; ten give 32000, cut to 30000 below. The test for 15
  // keeps the shift small however many failures pile up.
  long delay = doublings >= 15 ? kMaxDelayMs : 1000L << doublings;
  if (delay > kMaxDelayMs) delay = kMaxDelayMs;
  // Counted from the last failure, so a caller who waited is not held again.
  long waited = now_ms - it->second.last_ms;
  return delay > waited ? delay - waited : 0;
}

}  // namespace serve
