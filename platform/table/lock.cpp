/*
 * Takes byte-range locks through fcntl and share modes through flock, with the bookkeeping kept in
 * the File so that its users in this process see the same counts. lock_range asks the kernel only
 * for the first hold of a range and unlock_range gives it back only at the last, so takes and
 * releases must pair up with identical offset and length. convert_range changes a held lock
 * without touching its count. While locking, a refusal comes back as false and other system errors
 * are thrown.
 */
#include "platform/table/lock.h"
#include "platform/table/unreachable.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/clock.h"
#include "platform/table/d4.h"

namespace xtable {

namespace {

int set_lock(int fd, uint64_t off, uint64_t len, short type, bool wait) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(off);
  fl.l_len = static_cast<off_t>(len);
  return ::fcntl(fd, wait ? F_SETLKW : F_SETLK, &fl);
}

void nap_ms(long ms) {
  struct timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  // nanosleep writes the time left back into ts, so a signal neither cuts the nap short nor starts
  // it over.
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace

bool lock_range(File& f, uint64_t off, uint64_t len, LockMode mode, int attempts) {
  auto& counts = f.lock_counts();
  auto key = std::make_pair(off, len);
  auto it = counts.find(key);
  // The mode is not compared: a range held shared stays shared here even when exclusive is asked
  // for, and convert_range is the way to change it.
  if (it != counts.end() && it->second > 0) {
    ++it->second;
    return true;
  }
  short type = mode == LockMode::exclusive ? F_WRLCK : F_RDLCK;
  if (mode == LockMode::exclusive && !f.writable())
    fail(e4lock, f.name() + ": cannot lock a file opened read-only");
  // With attempts 3, two rounds poll for about a second each and the third tries once, so a
  // refusal takes some two seconds; with attempts 1 a refusal returns without a nap.
  int tries = 0;
  for (;;) {
    if (attempts < 0) {
      if (set_lock(f.fd(), off, len, type, true) == 0) break;
      if (errno == EINTR) continue;
      if (errno == EDEADLK) {  // another program waits for us: back off a moment
        nap_ms(5);
        continue;
      }
      fail_system(e4lock, f.name() + ": lock error", errno);
    }
    // A counted attempt lasts up to a second, polled with a short back-off
    // so a lock held for a moment is taken at once.
    long start = platform::now_ms();
    long pause = 1;
    bool got = false;
    for (;;) {
      if (set_lock(f.fd(), off, len, type, false) == 0) {
        got = true;
        break;
      }
      if (errno != EACCES && errno != EAGAIN && errno != EINTR)
        fail_system(e4lock, f.name() + ": lock error", errno);
      if (tries + 1 >= attempts) break;  // the last attempt does not wait
      if (platform::now_ms() - start >= 1000) break;
      nap_ms(pause);
      // The naps run 1, 2, 4 and so on up to 64 ms, then stay there.
      if (pause < 50) pause *= 2;
    }
    if (got) break;
    if (++tries >= attempts) return false;
  }
  counts[key] = 1;
  return true;
}

void unlock_range(File& f, uint64_t off, uint64_t len) {
  auto& counts = f.lock_counts();
  auto it = counts.find({off, len});
  if (it == counts.end()) return;
  if (--it->second > 0) return;
  counts.erase(it);
  set_lock(f.fd(), off, len, F_UNLCK, false);
}

bool convert_range(File& f, uint64_t off, uint64_t len, LockMode mode) {
  if (!holds_range(f, off, len)) return false;
  for (;;) {
    if (set_lock(f.fd(), off, len, mode == LockMode::exclusive ? F_WRLCK : F_RDLCK, false) == 0) return true;
    if (errno == EINTR) continue;
    if (errno == EACCES || errno == EAGAIN) return false;
    fail_system(e4lock, f.name() + ": lock error", errno);
  }
}

bool share_lock(File& f, LockMode mode) {
  int want = mode == LockMode::exclusive ? 2 : 1;
  // Where flock covers the whole file, share_held stays 0, so share_unlock finds nothing to
  // release.
  if (f.flock_whole_file() || f.share_held() == want) return true;
  int had = f.share_held();
  auto take = [&](int which) {
    for (;;) {
      if (::flock(f.fd(), (which == 2 ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return true;
      if (errno == EINTR) continue;
      if (errno == EWOULDBLOCK) return false;
      fail_system(e4lock, f.name() + ": share lock error", errno);
    }
  };
  if (take(want)) {
    f.share_held() = want;
    return true;
  }
  // Linux lets go of the old mode before it tries the new one: take it back.
  f.share_held() = 0;
  if (had && take(had)) f.share_held() = had;
  return false;
}

void share_unlock(File& f) {
  if (f.share_held() == 0) return;
  ::flock(f.fd(), LOCK_UN);
  f.share_held() = 0;
}

bool holds_range(File& f, uint64_t off, uint64_t len) {
  auto it = f.lock_counts().find({off, len});
  return it != f.lock_counts().end() && it->second > 0;
}

}  // namespace xtable
