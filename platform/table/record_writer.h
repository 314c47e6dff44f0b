// Writing the changed records of a table open exclusively on a thread of
// its own, while the program walks on: a long walk that changes a record
// here and there (the daily maintenance) then waits neither for the reads
// of its blocks nor for the writes between them. Records that lie side by
// side are written together.
//
//   RecordWriter writer(file);
//   writer.write(offset, bytes, n);   // queued: the bytes are copied
//   if (writer.overlaps(offset, n)) writer.settle();  // before reading there
//   writer.settle();                  // every write done; throws the failure
//
// Only the one program that has the table to itself may leave writes to it
// for later: no other program reads the file meanwhile. A write that fails
// loses its own change only, as a write of the program's own would, and is
// reported by the next settle or write, as File::write reports it, naming
// the file.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/table/file_io.h"

namespace xtable {

class RecordWriter {
 public:
  explicit RecordWriter(File& file);
  // Waits for the writes under way; a failure goes unreported (settle
  // first where it must be known).
  ~RecordWriter();
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;

  void write(uint64_t offset, const uint8_t* bytes, size_t n);
  // True when a write not yet done touches [offset, offset + n).
  bool overlaps(uint64_t offset, size_t n) const { return pending_ && offset < high_ && offset + n > low_; }
  bool pending() const { return pending_; }
  void settle();

 private:
  struct Batch {
    std::vector<uint8_t> bytes;
    struct Piece {
      uint64_t offset;
      size_t at, n;  // in bytes
    };
    std::vector<Piece> pieces;
    void clear() {
      bytes.clear();
      pieces.clear();
    }
  };
  void run();
  void hand_over(std::unique_lock<std::mutex>& lock);
  void report_failure();

  File& file_;
  Batch open_;  // filled by the program
  bool pending_ = false;
  uint64_t low_ = 0, high_ = 0;  // what the writes not yet done cover

  std::mutex mutex_;
  std::condition_variable changed_;
  Batch busy_;  // being written by the thread
  bool working_ = false, stop_ = false;
  int error_ = 0;  // errno of the write that failed; 0 none
  std::thread thread_;
};

}  // namespace xtable
