// File calls that fail on purpose, for tests of what a failed write, sync
// or rename leaves behind. While one lives it is the store's FileCalls
// (file_io.h): the Nth write, sync or rename from then on fails with the
// error given, every other call goes to the system. A count of 0 never
// fails. One at a time; it puts the system's calls back when it goes.
//
//   FailingFileCalls fail;
//   fail.fail_write(3);          // the third write from now fails with EIO
//   ... a change through the binding: it reports e4write naming the file ...
//   fail.writes();               // how many writes were asked for
#pragma once

#include <atomic>
#include <cerrno>

#include "platform/table/file_io.h"

namespace xtable {

class FailingFileCalls : public FileCalls {
 public:
  FailingFileCalls();
  ~FailingFileCalls() override;
  FailingFileCalls(const FailingFileCalls&) = delete;
  FailingFileCalls& operator=(const FailingFileCalls&) = delete;

  void fail_write(int nth, int error = EIO) { write_at_ = nth, write_error_ = error; }
  void fail_sync(int nth, int error = EIO) { sync_at_ = nth, sync_error_ = error; }
  void fail_rename(int nth, int error = EIO) { rename_at_ = nth, rename_error_ = error; }

  // The calls asked for so far, the failed one among them.
  int writes() const { return writes_; }
  int syncs() const { return syncs_; }
  int renames() const { return renames_; }
  // How many calls failed on purpose.
  int failures() const { return failures_; }

  long pwrite(int fd, const void* buf, size_t n, uint64_t off) override;
  int fdatasync(int fd) override;
  int rename(const char* from, const char* to) override;

 private:
  std::atomic<int> writes_{0}, syncs_{0}, renames_{0}, failures_{0};
  int write_at_ = 0, sync_at_ = 0, rename_at_ = 0;
  int write_error_ = EIO, sync_error_ = EIO, rename_error_ = EIO;
};

}  // namespace xtable
