// Reading ahead of a long forward walk in record order over a table open
// exclusively: a thread of its own reads the blocks after the walk's into a
// ring of a few, while the walk works through its own; the walk takes each
// block from the ring in turn, or reads it itself when it is not there.
//
//   ReadAhead ahead(file, first_offset, end_offset, block_bytes);
//   if (!ahead.take(offset, &block)) ... read the block here ...
//
// The thread only reads; a read that fails or comes up short ends its
// reading, and the walk reads that block itself, so that errors are met
// where they always are. The file must not change where the thread reads
// while it lives: whoever writes there first ends it (destroys it).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/table/file_io.h"

namespace xtable {

class ReadAhead {
 public:
  // Reads [first, end) in blocks of block_bytes (the last one shorter).
  ReadAhead(const File& file, uint64_t first, uint64_t end, size_t block_bytes);
  ~ReadAhead();  // stops the thread
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next block, which must start at `offset`, swapped into *block:
  // waits for it. False when the walk is elsewhere, the reading is over or
  // its read failed.
  bool take(uint64_t offset, std::vector<uint8_t>* block);

 private:
  static constexpr size_t kSlots = 4;
  struct Slot {
    std::vector<uint8_t> bytes;
    std::atomic<int> state{0};  // 0 empty, 1 read, 2 not read (the reading is over)
  };
  void run();
  uint64_t block_at(size_t j) const { return first_ + uint64_t(j) * block_; }

  const File& file_;
  const uint64_t first_, end_;
  const size_t block_;
  const size_t blocks_;
  Slot slots_[kSlots];
  size_t next_ = 0;  // the block the walk takes next
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace xtable
