/*
 * Counts the open lines in one State that the LineLimit and each Slot it admits share through a
 * shared_ptr, so a line can still be given back after the LineLimit is gone. admit() raises the
 * total and the address's count together, and Slot::release() lowers both. The mutex in State
 * guards these counts and the record of refusals.
 */
#include "serve/lines.h"

#include <algorithm>

namespace serve {

struct LineLimit::Slot::State {
  mutable std::mutex mutex;
  int in_use = 0;
  std::map<std::string, int> by_address;
  struct Refused {
    long logged_ms = 0;
    int unlogged = 0;
  };
  std::map<std::string, Refused> refused;
};

LineLimit::Slot& LineLimit::Slot::operator=(Slot&& other) noexcept {
  if (this != &other) {
    // The line already held goes first: release() needs the old address_ to find its count.
    release();
    state_ = std::move(other.state_);
    address_ = std::move(other.address_);
    other.state_.reset();
  }
  return *this;
}

void LineLimit::Slot::release() {
  if (!state_) return;
  {
    std::lock_guard<std::mutex> hold(state_->mutex);
    --state_->in_use;
    auto it = state_->by_address.find(address_);
    if (it != state_->by_address.end() && --it->second <= 0) state_->by_address.erase(it);
  }
  // Outside the lock's scope, because this may be the last owner and then destroys the mutex along
  // with State.
  state_.reset();
}

LineLimit::LineLimit(int total, int per_address, std::vector<std::string> exempt)
    : total_(total), per_address_(per_address), exempt_(std::move(exempt)),
      state_(std::make_shared<Slot::State>()) {}

bool LineLimit::exempt(const std::string& address) const {
  return std::find(exempt_.begin(), exempt_.end(), address) != exempt_.end();
}

LineLimit::Answer LineLimit::admit(const std::string& address, Slot& slot) {
  // Before the lock: release() takes the same mutex when the slot came from here, and the slot's
  // old line must not count against the new one.
  slot.release();
  std::lock_guard<std::mutex> hold(state_->mutex);
  if (state_->in_use >= total_) return Answer::full;
  int& mine = state_->by_address[address];
  if (mine >= per_address_ && !exempt(address)) {
    if (mine == 0) state_->by_address.erase(address);
    return Answer::address;
  }
  ++mine;
  ++state_->in_use;
  slot.state_ = state_;
  slot.address_ = address;
  return Answer::admitted;
}

int LineLimit::in_use() const {
  std::lock_guard<std::mutex> hold(state_->mutex);
  return state_->in_use;
}

int LineLimit::held_by(const std::string& address) const {
  std::lock_guard<std::mutex> hold(state_->mutex);
  auto it = state_->by_address.find(address);
  return it == state_->by_address.end() ? 0 : it->second;
}

bool LineLimit::near_full() const { return in_use() * 4 >= total_ * 3; }

bool LineLimit::log_refusal(const std::string& address, long now_ms, int& more) {
  constexpr long kQuietMs = 60 * 1000;
  std::lock_guard<std::mutex> hold(state_->mutex);
  auto& refused = state_->refused;
  for (auto it = refused.begin(); it != refused.end();)
    it = now_ms - it->second.logged_ms > 10 * kQuietMs ? refused.erase(it) : std::next(it);
  auto it = refused.find(address);
  // With refusals at 0, 20000 and 50000 ms only the first is logged; one at 61000 is logged with
  // more = 2.
  if (it != refused.end() && now_ms - it->second.logged_ms < kQuietMs) {
    ++it->second.unlogged;
    return false;
  }
  more = it == refused.end() ? 0 : it->second.unlogged;
  refused[address] = {now_ms, 0};
  return true;
}

}  // namespace serve
