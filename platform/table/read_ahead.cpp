#include "platform/table/read_ahead.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/table/quiet_thread.h"

namespace xtable {

namespace {

inline void pause_a_moment() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// Waits until `done` holds: a short spin, then naps of a few microseconds,
// so that a block handed over costs neither side a wake-up by the other.
template <class Done>
bool wait_for(const std::atomic<bool>& stop, Done done) {
  for (int spins = 0; !done(); ++spins) {
    if (stop.load(std::memory_order_relaxed)) return false;
    if (spins < 2000) {
      pause_a_moment();
    } else {
      timespec nap{0, 20000};
      nanosleep(&nap, nullptr);
    }
  }
  return true;
}

}  // namespace

ReadAhead::ReadAhead(const File& file, uint64_t first, uint64_t end, size_t block_bytes)
    : file_(file),
      first_(first),
      end_(end),
      block_(block_bytes),
      blocks_(end > first && block_bytes > 0 ? size_t((end - first + block_bytes - 1) / block_bytes) : 0) {
  thread_ = quiet_thread([this] { run(); });
}

ReadAhead::~ReadAhead() {
  stop_.store(true);
  thread_.join();
}

bool ReadAhead::take(uint64_t offset, std::vector<uint8_t>* block) {
  if (next_ >= blocks_ || offset != block_at(next_)) return false;
  Slot& s = slots_[next_ % kSlots];
  if (!wait_for(stop_, [&] { return s.state.load(std::memory_order_acquire) != 0; })) return false;
  if (s.state.load(std::memory_order_acquire) != 1) return false;
  block->swap(s.bytes);
  ++next_;
  s.state.store(0, std::memory_order_release);
  return true;
}

// The reads are the system's own, not File::read: a failure here is no
// one's to report; the walk meets it when it reads the block itself.
void ReadAhead::run() {
  for (size_t j = 0; j < blocks_; ++j) {
    Slot& s = slots_[j % kSlots];
    if (!wait_for(stop_, [&] { return s.state.load(std::memory_order_acquire) == 0; })) return;
    const uint64_t at = block_at(j);
    const size_t n = size_t(std::min<uint64_t>(block_, end_ - at));
    s.bytes.resize(n);
    size_t done = 0;
    while (done < n) {
      const ssize_t r = ::pread(file_.fd(), s.bytes.data() + done, n - done, off_t(at + done));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      done += size_t(r);
    }
    if (done != n) {
      s.state.store(2, std::memory_order_release);
      return;
    }
    s.state.store(1, std::memory_order_release);
  }
}

}  // namespace xtable
