// The lines the server holds, counted by the caller's address: at most
// `total` at once, and at most `per_address` for one address unless it is
// one of the sysop's own (exempt) addresses. A line is held by a Slot from
// its accept to its close; a transport takes one before it reads a byte.
// near_full() tells the logins to keep their time short. Thread-safe; a
// slot may be let go on any thread and outlive the LineLimit it came from.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace serve {

class LineLimit {
 public:
  LineLimit(int total, int per_address, std::vector<std::string> exempt);

  class Slot {
   public:
    Slot() = default;
    Slot(Slot&& other) noexcept = default;
    Slot& operator=(Slot&& other) noexcept;
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    ~Slot() { release(); }
    bool held() const { return state_ != nullptr; }
    void release();

   private:
    friend class LineLimit;
    struct State;
    std::shared_ptr<State> state_;
    std::string address_;
  };

  enum class Answer {
    admitted,
    full,     // every line is in use
    address,  // this address holds its share
  };
  Answer admit(const std::string& address, Slot& slot);
  int in_use() const;
  int held_by(const std::string& address) const;
  // Three quarters of the lines or more are in use.
  bool near_full() const;
  int total() const { return total_; }
  int per_address() const { return per_address_; }
  bool exempt(const std::string& address) const;

  // A refusal worth a line in the log: the first of an address, then at
  // most one a minute, with how many went unlogged since (`more`).
  bool log_refusal(const std::string& address, long now_ms, int& more);

 private:
  int total_;
  int per_address_;
  std::vector<std::string> exempt_;
  std::shared_ptr<Slot::State> state_;
};

}  // namespace serve
