// Failed logins by address. A line closes after five failures (the caller's
// own count); an address with five or more failures in the last quarter of
// an hour waits before each further password is checked, twice as long
// after every failure (1 s, 2 s, 4 s ... at most 30 s). An address's record
// is forgotten a quarter of an hour after its last failure. Thread-safe.
#pragma once

#include <map>
#include <mutex>
#include <string>

namespace serve {

inline constexpr int kFailuresPerLine = 5;

class Throttle {
 public:
  static constexpr long kForgetMs = 15 * 60 * 1000;
  static constexpr long kMaxDelayMs = 30 * 1000;

  void failed(const std::string& address, long now_ms);
  // How long a password from address waits before it is checked.
  long delay_ms(const std::string& address, long now_ms);
  int failures(const std::string& address, long now_ms);

 private:
  struct Record {
    int failures = 0;
    long last_ms = 0;
  };
  void forget_old_locked(long now_ms);
  std::mutex mutex_;
  std::map<std::string, Record> records_;
};

}  // namespace serve
