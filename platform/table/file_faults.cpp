/*
 * Each override counts its call, then either fails with the errno set for it or passes the call to
 * the FileCalls base.
 */
#include "platform/table/file_faults.h"

namespace xtable {

FailingFileCalls::FailingFileCalls() { set_file_calls(this); }

FailingFileCalls::~FailingFileCalls() { set_file_calls(nullptr); }

long FailingFileCalls::pwrite(int fd, const void* buf, size_t n, uint64_t off) {
  // Equality lets just the Nth call fail: with 3 set, write 4 reaches the system again.
  if (++writes_ == write_at_) {
    ++failures_;
    errno = write_error_;
    return -1;
  }
  return FileCalls::pwrite(fd, buf, n, off);
}

int FailingFileCalls::fdatasync(int fd) {
  if (++syncs_ == sync_at_) {
    ++failures_;
    errno = sync_error_;
    return -1;
  }
  return FileCalls::fdatasync(fd);
}

int FailingFileCalls::rename(const char* from, const char* to) {
  if (++renames_ == rename_at_) {
    ++failures_;
    errno = rename_error_;
    return -1;
  }
  return FileCalls::rename(from, to);
}

}  // namespace xtable
