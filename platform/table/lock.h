// Locks between programs: POSIX record locks at the FoxPro offsets, and the
// share modes other programs honour.
//
// Every byte lock lies far beyond the end of any real file. Where the DBF's
// record, header and whole-file locks lie depends on its table flag (byte
// 28), as Visual FoxPro and Harbour's DBFCDX driver place them:
//   with a structural index          without one (the forward area)
//   record n  0x7FFFFFFE - n         0x40000000 + the record's file offset
//   header    0x7FFFFFFE             0x40000000
//   whole     0x07FFFFFF bytes       0x3FFFFFFD bytes from 0x40000001
//             ending at 0x7FFFFFFE
// The header lock is held while appending and while the count changes.
// Two more bytes are this store's own:
//   CDX index  1 byte at 0x7FFFFFFE of the CDX file: shared while a tree is
//              read from the file, exclusive while it changes
//   open byte  1 byte at 0x7FFFFFFF of the DBF: every open holds it shared,
//              an exclusive open takes it exclusively (without waiting),
//              so the two kinds of open refuse each other on any file
//              system
// Share modes: besides the open byte, every open holds a BSD flock on the
// DBF, CDX and FPT (shared, or exclusive for an exclusive open), which is
// how Harbour keeps programs out of a table on Linux. On NFS, SMB and
// GlusterFS the kernel turns flock into a lock of the whole byte range,
// which would collide with every record lock, so there (found by trying it,
// see flock_probe.h) the open byte alone keeps the share mode.
// The same range may be taken several times by one process (a count is kept
// per file), because POSIX would drop it at the first unlock otherwise.
#pragma once

#include <cstdint>

#include "platform/table/file_io.h"

namespace xtable {

constexpr uint64_t kLockTop = 0x7FFFFFFEu;
constexpr uint64_t kOpenByte = 0x7FFFFFFFu;
constexpr uint64_t kFileLockLen = 0x07FFFFFFu;
constexpr uint64_t kForwardBase = 0x40000000u;
constexpr uint64_t kForwardFileLen = 0x3FFFFFFDu;

// The DBF's lock places, chosen by its table flag.
struct LockPlaces {
  bool forward = false;  // no structural index: the area from 0x40000000 on
  uint64_t header_len = 0, record_len = 0;

  uint64_t header() const { return forward ? kForwardBase : kLockTop; }
  uint64_t record(uint32_t n) const {
    return forward ? kForwardBase + header_len + uint64_t(n - 1) * record_len : kLockTop - n;
  }
  uint64_t whole_off() const { return forward ? kForwardBase + 1 : kLockTop - kFileLockLen; }
  uint64_t whole_len() const { return forward ? kForwardFileLen : kFileLockLen; }
};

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

// Share modes (flock), without waiting. share_lock also changes the mode
// of a share this process holds; a change that is refused leaves the file
// with the mode it had. Both do nothing on a network file system (see
// above) and report success there.
bool share_lock(File& f, LockMode mode);
void share_unlock(File& f);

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
