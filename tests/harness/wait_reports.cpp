/*
 * Turns the lines a program writes to a pipe into tallies of bytes sent and received per
 * descriptor. The constructor makes the pipe, read_available() drains it and keeps the newest line
 * that parses, and on() adds up the tallies for one id in the form descriptor_id() builds. The end
 * of the pipe shows only after close_program_end(), since a write end open here keeps it from
 * ending.
 */
#include "tests/harness/wait_reports.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <system_error>

namespace harness {

namespace {

bool parse(const std::string& line, WaitReport& out) {
  std::istringstream in(line);
  std::string kind;
  if (!(in >> kind) || (kind != "key" && kind != "pause")) return false;
  WaitReport report;
  report.key = kind == "key";
  for (std::string word; in >> word;) {
    // The last '=' and '/' split the word: "tty:136:5=1520/3" gives id "tty:136:5", sent 1520,
    // received 3.
    const std::size_t eq = word.rfind('='), slash = word.rfind('/');
    if (eq == std::string::npos || slash == std::string::npos || slash < eq) return false;
    LineTally t;
    t.id = word.substr(0, eq);
    t.sent = std::strtoull(word.c_str() + eq + 1, nullptr, 10);
    t.received = std::strtoull(word.c_str() + slash + 1, nullptr, 10);
    report.lines.push_back(std::move(t));
  }
  // Assigned only after the whole line parsed, so a rejected line leaves the caller's last report
  // untouched.
  out = std::move(report);
  return true;
}

}  // namespace

LineTally WaitReport::on(const std::string& id) const {
  LineTally sum;
  sum.id = id;
  for (const LineTally& t : lines) {
    if (t.id != id) continue;
    sum.sent += t.sent;
    sum.received += t.received;
  }
  return sum;
}

std::string descriptor_id(int fd) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return "-";
  // A terminal goes by its device numbers; /dev/null, a character device but no terminal, goes by
  // inode.
  if (S_ISCHR(st.st_mode) && isatty(fd))
    return "tty:" + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
  return "ino:" + std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
         std::to_string(static_cast<unsigned long long>(st.st_ino));
}

WaitReports::WaitReports() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe for wait reports");
  read_fd_ = fds[0];
  write_fd_ = fds[1];
  // Lets the read loop stop at an empty pipe instead of blocking.
  fcntl(read_fd_, F_SETFL, fcntl(read_fd_, F_GETFL) | O_NONBLOCK);
  // Room for many reports while the test looks elsewhere; the program drops
  // a report rather than wait for the test.
  fcntl(read_fd_, F_SETPIPE_SZ, 1 << 20);
}

WaitReports::~WaitReports() {
  close_program_end();
  if (read_fd_ >= 0) close(read_fd_);
}

std::string WaitReports::env() const { return "XYBOR_KEYWAIT_FD=" + std::to_string(write_fd_); }

void WaitReports::close_program_end() {
  if (write_fd_ >= 0) close(write_fd_);
  write_fd_ = -1;
}

bool WaitReports::read_available() {
  bool got = false;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(read_fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 && write_fd_ < 0) ended_ = true;
    if (n <= 0) break;
    partial_.append(buf, static_cast<std::size_t>(n));
  }
  // A read may stop inside a line; the rest waits in partial_ for the next call.
  for (std::size_t end = partial_.find('\n'); end != std::string::npos; end = partial_.find('\n')) {
    std::string line = partial_.substr(0, end);
    partial_.erase(0, end + 1);
    if (parse(line, latest_)) {
      last_line_ = std::move(line);
      ++count_;
      got = true;
    }
  }
  return got;
}

}  // namespace harness
