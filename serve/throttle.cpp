#include "serve/throttle.h"

namespace serve {

Throttle::Turn& Throttle::Turn::operator=(Turn&& other) noexcept {
  if (this != &other) {
    abandon();
    owner_ = other.owner_;
    address_ = std::move(other.address_);
    other.owner_ = nullptr;
    other.address_.clear();
  }
  return *this;
}

void Throttle::Turn::finish(bool ok, long now_ms) {
  if (!owner_) return;
  std::lock_guard<std::mutex> hold(owner_->mutex_);
  owner_->end_locked(address_, true, ok, now_ms);
  owner_ = nullptr;
}

void Throttle::Turn::abandon() {
  if (!owner_) return;
  std::lock_guard<std::mutex> hold(owner_->mutex_);
  owner_->end_locked(address_, false, false, 0);
  owner_ = nullptr;
}

long Throttle::step_ms(int failures) {
  int doublings = failures - kFailuresPerLine;
  if (doublings < 0) return 0;
  long delay = doublings >= 15 ? kMaxDelayMs : 1000L << doublings;
  return delay > kMaxDelayMs ? kMaxDelayMs : delay;
}

void Throttle::forget_old_locked(long now_ms) {
  for (auto it = records_.begin(); it != records_.end();) {
    if (it->second.checking == 0 && now_ms - it->second.last_ms > kForgetMs && now_ms >= it->second.next_ms)
      it = records_.erase(it);
    else
      ++it;
  }
}

void Throttle::end_locked(const std::string& address, bool answered, bool ok, long now_ms) {
  auto it = records_.find(address);
  if (it == records_.end()) return;
  Record& r = it->second;
  if (r.checking > 0) --r.checking;
  if (answered && !ok) {
    ++r.failures;
    r.last_ms = now_ms;
  }
  // A throttled address's next check waits from the end of this one,
  // whatever its answer.
  if (answered && r.failures >= kFailuresPerLine) r.next_ms = now_ms + step_ms(r.failures);
}

bool Throttle::begin(const std::string& address, long now_ms, Turn& turn, long& wait_ms) {
  std::lock_guard<std::mutex> hold(mutex_);
  forget_old_locked(now_ms);
  Record& r = records_[address];
  if (r.failures == 0 && r.checking == 0) r.last_ms = now_ms;  // so that it is forgotten in time
  wait_ms = 0;
  if (r.failures + r.checking >= kFailuresPerLine) {
    if (r.checking > 0) {
      // The answer under way decides the wait; ask again soon.
      long step = step_ms(r.failures + 1);
      wait_ms = step < 200 ? step : 200;
      if (wait_ms < 50) wait_ms = 50;
      return false;
    }
    if (now_ms < r.next_ms) {
      wait_ms = r.next_ms - now_ms;
      return false;
    }
  }
  ++r.checking;
  turn = Turn();
  turn.owner_ = this;
  turn.address_ = address;
  return true;
}

void Throttle::failed(const std::string& address, long now_ms) {
  std::lock_guard<std::mutex> hold(mutex_);
  forget_old_locked(now_ms);
  Record& r = records_[address];
  ++r.failures;
  r.last_ms = now_ms;
  if (r.failures >= kFailuresPerLine) r.next_ms = now_ms + step_ms(r.failures);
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
  if (it == records_.end()) return 0;
  const Record& r = it->second;
  if (r.failures + r.checking < kFailuresPerLine) return 0;
  if (r.checking > 0) return step_ms(r.failures + 1);
  return r.next_ms > now_ms ? r.next_ms - now_ms : 0;
}

}  // namespace serve
