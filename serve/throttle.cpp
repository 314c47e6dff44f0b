/*
 * Slows down password guessing by counting failed logins for each address and making it wait
 * longer after each one past a limit. begin() admits a check and hands out a Turn, which finish()
 * or abandon() gives back. Servers that share a file append their failures to it and read each
 * other's, so the counts add up. One mutex guards the records and what was read from the file; the
 * methods ending in _locked need it held. Times passed in come from the caller's clock, while the
 * file holds system time.
 */
#include "serve/throttle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>

namespace serve {

// Gives back the turn held before taking the other, and empties the other so that one check is
// ended once. abandon() locks the owner's mutex, so a live turn must not be overwritten while that
// mutex is held.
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
  // With no owner left, a second finish() or a later abandon() does nothing.
  owner_ = nullptr;
}

// Ends a check that got no answer: the place is freed, but no failure is counted and no wait is
// set, so the time of 0 is never stored.
void Throttle::Turn::abandon() {
  if (!owner_) return;
  std::lock_guard<std::mutex> hold(owner_->mutex_);
  owner_->end_locked(address_, false, false, 0);
  owner_ = nullptr;
}

// The wait is 0 below the limit, 1000 ms at it, 2000 one failure later and 8000 after three, up to
// kMaxDelayMs. From 15 doublings on the shift is skipped, so it cannot overflow.
long Throttle::step_ms(int failures) {
  int doublings = failures - kFailuresPerLine;
  if (doublings < 0) return 0;
  long delay = doublings >= 15 ? kMaxDelayMs : 1000L << doublings;
  return delay > kMaxDelayMs ? kMaxDelayMs : delay;
}

void Throttle::forget_old_locked(long now_ms) {
  for (auto it = records_.begin(); it != records_.end();) {
    // A record with a check under way must stay, as end_locked() looks it up again to lower the
    // count. One whose wait still runs stays too.
    if (it->second.checking == 0 && now_ms - it->second.last_ms > kForgetMs && now_ms >= it->second.next_ms)
      it = records_.erase(it);
    else
      ++it;
  }
}

// A good answer leaves the earlier failures counted; they go only when the record is forgotten.
void Throttle::end_locked(const std::string& address, bool answered, bool ok, long now_ms) {
  auto it = records_.find(address);
  if (it == records_.end()) return;
  Record& r = it->second;
  if (r.checking > 0) --r.checking;
  if (answered && !ok) {
    ++r.failures;
    r.last_ms = now_ms;
    push_shared_locked(address);
  }
  // A throttled address's next check waits from the end of this one,
  // whatever its answer.
  long last = 0;
  int total = r.failures + shared_locked(address, now_ms, last);
  if (answered && total >= kFailuresPerLine) r.next_ms = now_ms + step_ms(total);
}

// Either returns true with a turn to be ended, or false with the time to wait in wait_ms.
bool Throttle::begin(const std::string& address, long now_ms, Turn& turn, long& wait_ms) {
  std::lock_guard<std::mutex> hold(mutex_);
  forget_old_locked(now_ms);
  Record& r = records_[address];
  if (r.failures == 0 && r.checking == 0) r.last_ms = now_ms;  // so that it is forgotten in time
  wait_ms = 0;
  long next = 0;
  int total = total_locked(address, r, now_ms, next);
  // Checks under way count as if they will fail, so parallel logins cannot get past the limit.
  // Once the failures alone reach it, one check runs at a time.
  if (total + r.checking >= kFailuresPerLine) {
    if (r.checking > 0) {
      // The answer under way decides the wait; ask again soon.
      long step = step_ms(total + 1);
      // Kept between 50 and 200 ms: a step of 0, when one more failure stays below the limit,
      // becomes 50, and any step over 200 becomes 200.
      wait_ms = step < 200 ? step : 200;
      if (wait_ms < 50) wait_ms = 50;
      return false;
    }
    if (now_ms < next) {
      wait_ms = next - now_ms;
      return false;
    }
  }
  // Raised under the same lock as the test above, so two threads cannot both take the last place.
  ++r.checking;
  turn = Turn();
  turn.owner_ = this;
  turn.address_ = address;
  return true;
}

// Counts a failure that had no turn, so checking is left alone.
void Throttle::failed(const std::string& address, long now_ms) {
  std::lock_guard<std::mutex> hold(mutex_);
  forget_old_locked(now_ms);
  Record& r = records_[address];
  ++r.failures;
  r.last_ms = now_ms;
  push_shared_locked(address);
  long next = 0;
  int total = total_locked(address, r, now_ms, next);
  if (total >= kFailuresPerLine) r.next_ms = now_ms + step_ms(total);
}

int Throttle::failures(const std::string& address, long now_ms) {
  std::lock_guard<std::mutex> hold(mutex_);
  forget_old_locked(now_ms);
  long last = 0;
  pull_shared_locked(now_ms);
  auto it = records_.find(address);
  return (it == records_.end() ? 0 : it->second.failures) + shared_locked(address, now_ms, last);
}

// Only tells the wait and reserves nothing; begin() still decides. With a check under way it gives
// the whole step, not begin()'s short retry time.
long Throttle::delay_ms(const std::string& address, long now_ms) {
  std::lock_guard<std::mutex> hold(mutex_);
  forget_old_locked(now_ms);
  Record& r = records_[address];
  long next = 0;
  int total = total_locked(address, r, now_ms, next);
  if (total + r.checking < kFailuresPerLine) return 0;
  if (r.checking > 0) return step_ms(total + 1);
  return next > now_ms ? next - now_ms : 0;
}

// Starts reading from the top again, since lines already read were sorted by the old self_. An
// empty path turns sharing off.
void Throttle::share_failures(const std::string& path, const std::string& self) {
  std::lock_guard<std::mutex> hold(mutex_);
  shared_path_ = path;
  self_ = self;
  shared_read_at_ = 0;
  shared_.clear();
}

// next_ms becomes the later of the address's own wait and the one from the last failure elsewhere:
// with the total just at the limit and that failure at 10000, it is at least 11000.
int Throttle::total_locked(const std::string& address, const Record& r, long now_ms, long& next_ms) {
  pull_shared_locked(now_ms);
  long last = 0;
  int theirs = shared_locked(address, now_ms, last);
  int total = r.failures + theirs;
  next_ms = r.next_ms;
  // Failures on another server wait from their own time.
  if (theirs > 0 && total >= kFailuresPerLine && last + step_ms(total) > next_ms) next_ms = last + step_ms(total);
  return total;
}

namespace {

long wall_ms() {
  using namespace std::chrono;
  return long(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

}  // namespace

// Reads only what was added since the last call. If the file cannot be opened, the failures
// already known still count.
void Throttle::pull_shared_locked(long now_ms) {
  if (shared_path_.empty()) return;
  int fd = ::open(shared_path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    if (st.st_size < shared_read_at_) {  // made anew: read again from the start
      shared_read_at_ = 0;
      shared_.clear();
    }
    std::string text(size_t(st.st_size - shared_read_at_), '\0');
    ssize_t n = text.empty() ? 0 : ::pread(fd, text.data(), text.size(), shared_read_at_);
    if (n > 0) {
      text.resize(size_t(n));
      // A line still without its end is left for the next call: of 100 new bytes with the last
      // newline at index 79, 80 are taken and 20 read again.
      size_t whole = text.rfind('\n');
      if (whole != std::string::npos) {
        shared_read_at_ += long(whole + 1);
        std::istringstream in(text.substr(0, whole + 1));
        std::string line;
        const long wall = wall_ms();
        while (std::getline(in, line)) {
          std::istringstream l(line);
          std::string address, who;
          long when = 0;
          // This server's own lines are skipped because records_ already counts them; broken lines
          // are skipped too.
          if (!std::getline(l, address, '\t') || !(l >> when) || !(l >> who) || who == self_) continue;
          // Moves system time onto the caller's clock by age: written at 47000, read at 50000 with
          // now_ms 9000, it is stored as 6000. A time ahead of this clock counts as now.
          long ago = wall - when;
          if (ago < 0) ago = 0;
          if (ago <= kForgetMs) shared_[address].push_back(now_ms - ago);
        }
        for (auto it = shared_.begin(); it != shared_.end();) {
          auto& times = it->second;
          times.erase(std::remove_if(times.begin(), times.end(), [&](long t) { return now_ms - t > kForgetMs; }),
                      times.end());
          it = times.empty() ? shared_.erase(it) : std::next(it);
        }
      }
    }
  }
  ::close(fd);
}

// Tests the age itself, as old times are pruned only when new lines arrive. last_ms is only ever
// raised, so callers start it at 0.
int Throttle::shared_locked(const std::string& address, long now_ms, long& last_ms) const {
  auto it = shared_.find(address);
  if (it == shared_.end()) return 0;
  int n = 0;
  for (long t : it->second)
    if (now_ms - t <= kForgetMs) {
      ++n;
      if (t > last_ms) last_ms = t;
    }
  return n;
}

// If the file cannot be opened or locked, the failure simply stays local. Closing the descriptor
// releases the lock.
void Throttle::push_shared_locked(const std::string& address) {
  if (shared_path_.empty()) return;
  int fd = ::open(shared_path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // One line under the file's lock, so that lines of two hosts never mix.
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  if (::fcntl(fd, F_SETLKW, &fl) == 0) {
    // Older lines than a quarter of an hour count no more: a long file
    // starts again (the others read it anew from its start).
    struct stat st {};
    // Past 1 MiB the file is emptied while locked, and O_APPEND then puts the line at its new
    // start. Readers notice by the size falling below their position.
    if (::fstat(fd, &st) == 0 && st.st_size > (1 << 20) && ::ftruncate(fd, 0) != 0) {
      ::close(fd);
      return;
    }
    std::string line = address + "\t" + std::to_string(wall_ms()) + "\t" + self_ + "\n";
    ssize_t n = ::write(fd, line.data(), line.size());
    (void)n;
  }
  ::close(fd);
}

}  // namespace serve
