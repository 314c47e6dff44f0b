// The test bed of hosts (testbed.sh) from a test: started once for a test
// program, its hosts' programs run in the background with their output in a
// file, and stopped when the program ends.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace hosts {

class Bed {
 public:
  // Starts a bed of `hosts` hosts. When it is not up, skipped() says why
  // it cannot run here (not root, a package missing) or failure() why it
  // did not start.
  explicit Bed(int hosts);
  ~Bed();
  Bed(const Bed&) = delete;
  Bed& operator=(const Bed&) = delete;

  bool up() const { return up_; }
  const std::string& skipped() const { return skipped_; }
  const std::string& failure() const { return failure_; }
  // Where `host` (h1, h2, ...) sees the shared volume.
  std::string mount(const std::string& host) const { return dir_ + "/" + host + "/mnt"; }
  // The command line that runs args on host.
  std::vector<std::string> command(const std::string& host, const std::vector<std::string>& args) const;
  // Runs args on host to the end; returns its exit status and output.
  int run(const std::string& host, const std::vector<std::string>& args, std::string* out = nullptr) const;
  void cut(const std::string& host) const;
  void heal(const std::string& host) const;
  void kill_all(const std::string& host) const;

 private:
  std::string dir_;
  bool up_ = false;
  std::string skipped_;
  std::string failure_;
};

// In a test's SetUp: skips where the bed cannot run, fails where it did not start.
#define HOSTS_NEED_BED(bed)                                          \
  do {                                                               \
    if (!(bed)->up()) {                                              \
      if (!(bed)->skipped().empty()) GTEST_SKIP() << (bed)->skipped(); \
      FAIL() << (bed)->failure();                                    \
    }                                                                \
  } while (0)

// A program running on a host of the bed, its output going to a file.
class Job {
 public:
  Job(const Bed& bed, const std::string& host, const std::vector<std::string>& args);
  ~Job();
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;
  // Waits at most `seconds`; the exit status, or -1 when it still ran (it
  // is then killed).
  int wait(double seconds);
  // Its output so far.
  std::string output() const;

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  std::string out_path_;
};

}  // namespace hosts
