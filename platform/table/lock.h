// Locks between programs: POSIX record locks at the FoxPro offsets.
//
// Every lock lies far beyond the end of any real file:
//   record n       1 byte at 0x7FFFFFFE - n
//   DBF header     1 byte at 0x7FFFFFFE (appends, changes of the count)
//   whole file     the 0x07FFFFFF bytes ending just below 0x7FFFFFFE
//   CDX index      1 byte at 0x7FFFFFFE of the CDX file (while it changes)
//   open byte      1 byte at 0x7FFFFFFF of the DBF: every open holds it
//                  shared, an exclusive open takes it exclusively (without
//                  waiting), so the two kinds of open refuse each other.
// The same range may be taken several times by one process (a count is kept
// per file), because POSIX would drop it at the first unlock otherwise.
#pragma once

#include <cstdint>

#include "platform/table/file_io.h"

namespace xtable {

constexpr uint64_t kLockTop = 0x7FFFFFFEu;
constexpr uint64_t kOpenByte = 0x7FFFFFFFu;
constexpr uint64_t kFileLockLen = 0x07FFFFFFu;

inline uint64_t record_lock_offset(uint32_t recno) { return kLockTop - recno; }

enum class LockMode { shared, exclusive };

// Takes [off, off+len). attempts: -1 waits without limit (the kernel wakes
// us the moment the lock is free); n > 0 tries n times, one second apart,
// polling in between. Returns false when the lock stayed refused; throws a
// Fault for a system error.
bool lock_range(File& f, uint64_t off, uint64_t len, LockMode mode, int attempts);
void unlock_range(File& f, uint64_t off, uint64_t len);
// Changes the mode of a range this process holds, without waiting (POSIX
// converts the lock in place). Returns false when another program's lock
// stands in the way; the range stays held as it was.
bool convert_range(File& f, uint64_t off, uint64_t len, LockMode mode);
// True while this process holds the range (taken through lock_range).
bool holds_range(File& f, uint64_t off, uint64_t len);

// Holds a lock for a scope.
class ScopedLock {
 public:
  ScopedLock() = default;
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;
  ~ScopedLock() { release(); }
  bool take(File& f, uint64_t off, uint64_t len, LockMode mode, int attempts) {
    release();
    if (!lock_range(f, off, len, mode, attempts)) return false;
    file_ = &f;
    off_ = off;
    len_ = len;
    return true;
  }
  void release() {
    if (file_) unlock_range(*file_, off_, len_);
    file_ = nullptr;
  }
  bool held() const { return file_ != nullptr; }

 private:
  File* file_ = nullptr;
  uint64_t off_ = 0, len_ = 0;
};

}  // namespace xtable
