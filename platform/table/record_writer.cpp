#include "platform/table/record_writer.h"

#include <cstring>

#include "platform/table/d4.h"
#include "platform/table/quiet_thread.h"
#include "platform/table/unreachable.h"

namespace xtable {

namespace {
// Records gathered before the thread is handed them: enough that it wakes
// seldom, few enough that it starts soon.
constexpr size_t kBatchBytes = 64 * 1024;
}  // namespace

// The thread takes no signal (quiet_thread).
RecordWriter::RecordWriter(File& file) : file_(file) {
  thread_ = quiet_thread([this] { run(); });
}

RecordWriter::~RecordWriter() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!open_.pieces.empty()) hand_over(lock);
    changed_.wait(lock, [this] { return !working_; });
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void RecordWriter::write(uint64_t offset, const uint8_t* bytes, size_t n) {
  report_failure();
  if (!open_.pieces.empty() && open_.pieces.back().offset + open_.pieces.back().n == offset) {
    open_.pieces.back().n += n;
  } else {
    open_.pieces.push_back({offset, open_.bytes.size(), n});
  }
  open_.bytes.insert(open_.bytes.end(), bytes, bytes + n);
  low_ = pending_ ? std::min(low_, offset) : offset;
  high_ = pending_ ? std::max(high_, offset + n) : offset + n;
  pending_ = true;
  if (open_.bytes.size() < kBatchBytes) return;
  std::unique_lock<std::mutex> lock(mutex_);
  // The thread takes the batch when it is free; meanwhile the program goes
  // on filling this one, up to a few batches' worth.
  if (working_ && open_.bytes.size() < 8 * kBatchBytes) return;
  hand_over(lock);
}

// Waits for the thread to be free and gives it the open batch.
void RecordWriter::hand_over(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [this] { return !working_; });
  std::swap(busy_, open_);
  open_.clear();
  working_ = true;
  changed_.notify_all();
}

void RecordWriter::settle() {
  if (pending_) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!open_.pieces.empty()) hand_over(lock);
    changed_.wait(lock, [this] { return !working_; });
    open_.clear();
    pending_ = false;
  }
  report_failure();
}

void RecordWriter::report_failure() {
  int err;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    err = error_;
    error_ = 0;
  }
  if (err == 0) return;
  fail_system(e4write, file_.name() + ": write error", err);
}

void RecordWriter::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || working_; });
    if (stop_) return;
    lock.unlock();
    // Each record is a change of its own: one that fails leaves the others
    // to be written.
    int err = 0;
    for (const Batch::Piece& p : busy_.pieces)
      if (int e = file_.write_quietly(p.offset, busy_.bytes.data() + p.at, p.n); e != 0 && err == 0) err = e;
    lock.lock();
    busy_.clear();
    if (err != 0 && error_ == 0) error_ = err;
    working_ = false;
    changed_.notify_all();
  }
}

}  // namespace xtable
