// Failed logins by address. A line closes after five failures (the caller's
// own count); an address with five or more failures in the last quarter of
// an hour waits before each further password is checked, twice as long
// after every failure (1 s, 2 s, 4 s ... at most 30 s). Such an address has
// one check at a time, however many lines it opens: a check begins only
// with a Turn, the wait counts from the end of the address's last check,
// and a check under way counts as a failure until its answer is known, so
// parallel lines gain nothing. An address's record is forgotten a quarter
// of an hour after its last failure. Every transport's login (telnet, the
// web, SSH) takes its turns here. Thread-safe.
//
// Servers on several hosts of one game directory count an address's
// failures together: with share_failures, each failure is also a line of
// a file in the game directory, and the others' lines count as failures
// here (not the one check at a time, which stays each server's own).
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace serve {

inline constexpr int kFailuresPerLine = 5;

class Throttle {
 public:
  static constexpr long kForgetMs = 15 * 60 * 1000;
  static constexpr long kMaxDelayMs = 30 * 1000;

  // One password check of one address, from begin() to finish(). A turn
  // dropped unfinished (its line went before the answer was known) counts
  // as no check: it is no failure, and the next one waits as it would have.
  class Turn {
   public:
    Turn() = default;
    Turn(Turn&& other) noexcept { *this = std::move(other); }
    Turn& operator=(Turn&& other) noexcept;
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    ~Turn() { abandon(); }
    bool held() const { return owner_ != nullptr; }
    // The check's answer: ok false is a failure of the address.
    void finish(bool ok, long now_ms);

   private:
    friend class Throttle;
    void abandon();
    Throttle* owner_ = nullptr;
    std::string address_;
  };

  // A check of address may begin now: true with turn held; otherwise false
  // and wait_ms says when to ask again.
  bool begin(const std::string& address, long now_ms, Turn& turn, long& wait_ms);
  // A failure counted without a turn.
  void failed(const std::string& address, long now_ms);
  // How long before a check of address could begin (0: now).
  long delay_ms(const std::string& address, long now_ms);
  int failures(const std::string& address, long now_ms);
  // Shares failures with the other servers of the game directory through
  // the file at path (made when missing); `self` names this server in it.
  void share_failures(const std::string& path, const std::string& self);

 private:
  struct Record {
    int failures = 0;
    int checking = 0;   // checks under way
    long last_ms = 0;   // the last failure
    long next_ms = 0;   // a throttled address's next check, not before
  };
  static long step_ms(int failures);
  void end_locked(const std::string& address, bool answered, bool ok, long now_ms);
  void forget_old_locked(long now_ms);
  // The other servers' failures read from the shared file, and how many
  // of them lie in the last quarter of an hour (the latest in last_ms).
  void pull_shared_locked(long now_ms);
  int shared_locked(const std::string& address, long now_ms, long& last_ms) const;
  void push_shared_locked(const std::string& address);
  // An address's failures, its own and the others', and when its next check may begin.
  int total_locked(const std::string& address, const Record& r, long now_ms, long& next_ms);
  std::mutex mutex_;
  std::map<std::string, Record> records_;
  std::string shared_path_, self_;
  long shared_read_at_ = 0;
  std::map<std::string, std::vector<long>> shared_;  // address: the others' failures, on our clock
};

}  // namespace serve
