// The reports of a program that tells its waits for input on a pipe (the
// test build of the game, XYBOR_KEYWAIT_FD): one line each time its door kit
// begins to wait with its output sent,
//   key tty:136:5=1520/3 - ino:8:2711=0/0
// the kind ("key" or "pause"), then for each of its lines where the bytes go
// (a terminal device, or the inode of a socket or file; "-" not in use) and
// how many it has sent and received so far.
#pragma once

#include <string>
#include <vector>

namespace harness {

struct LineTally {
  std::string id;  // "tty:MAJOR:MINOR", "ino:DEVICE:INODE" or "-"
  unsigned long long sent = 0, received = 0;
};

struct WaitReport {
  bool key = false;  // a wait for a key; false: a pause of the program
  std::vector<LineTally> lines;
  // The bytes of every line that leads to `id`, added up.
  LineTally on(const std::string& id) const;
};

// Where a descriptor leads, as the program names it in its reports.
std::string descriptor_id(int fd);

// The pipe a program reports on: made here, the write end given to the
// program (env() and program_end()), the read end read without blocking.
class WaitReports {
 public:
  WaitReports();  // throws std::system_error when no pipe can be made
  ~WaitReports();
  WaitReports(const WaitReports&) = delete;
  WaitReports& operator=(const WaitReports&) = delete;

  int program_end() const { return write_fd_; }
  std::string env() const;  // "XYBOR_KEYWAIT_FD=N"
  // Once the program holds its end: what it writes can then end.
  void close_program_end();
  // To poll; -1 once the program's end is closed everywhere.
  int fd() const { return ended_ ? -1 : read_fd_; }
  // Takes in every whole line that has come; true when a report came.
  bool read_available();
  // The last report, nullptr before the first.
  const WaitReport* latest() const { return count_ == 0 ? nullptr : &latest_; }
  unsigned long count() const { return count_; }
  const std::string& last_line() const { return last_line_; }

 private:
  int read_fd_ = -1, write_fd_ = -1;
  std::string partial_;
  std::string last_line_;
  WaitReport latest_;
  unsigned long count_ = 0;
  bool ended_ = false;
};

}  // namespace harness
