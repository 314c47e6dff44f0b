// A terminal the test holds the far end of: a pseudo-terminal whose device
// the door is told to open (a modem port named by SerialPort, a console named
// by SysopConsole). What the door sends is decoded as an ANSI terminal of
// that many rows shows it (UTF-8 text when asked); keys typed here reach the
// door.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/harness/pty_program.h"
#include "tests/harness/screen.h"

namespace door_test {

class HeldTerminal {
 public:
  explicit HeldTerminal(int rows = 24) : screen_(rows, 80) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) device_ = ptsname(master_);
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = 80;
    if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &ws);
    struct stat st {};
    if (!device_.empty() && stat(device_.c_str(), &st) == 0)
      id_ = "tty:" + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
  }
  ~HeldTerminal() { hang_up(); }
  HeldTerminal(const HeldTerminal&) = delete;
  HeldTerminal& operator=(const HeldTerminal&) = delete;

  void set_utf8(bool utf8) { utf8_ = utf8; }
  bool ok() const { return master_ >= 0 && !device_.empty(); }
  const std::string& device() const { return device_; }
  const harness::Screen& screen() const { return screen_; }
  const std::string& output() const { return output_; }

  void send(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    typed_ += keys.size();
  }
  bool wait_for(const std::string& text, int timeout_ms = 5000) {
    for (int waited = 0; waited <= timeout_ms; waited += 20) {
      pump(20);
      if (screen_.contains(text)) return true;
    }
    return false;
  }
  // Waits until the door (started with report_waits) has read every key
  // sent here and waits for the next one, with all it sent here read; false
  // on a timeout. Keys typed on the door's own terminal are its wait_reply's.
  bool wait_reply(harness::PtyProgram& door, int timeout_ms = harness::PtyProgram::kReplyTimeoutMs) {
    harness::WaitReports* reports = door.wait_reports();
    if (reports == nullptr || id_.empty()) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      door.screen();  // the door's own terminal and its reports
      while (pump(0)) {
      }
      const harness::WaitReport* last = reports->latest();
      if (last != nullptr && last->key) {
        const harness::LineTally mine = last->on(id_);
        if (mine.received >= typed_ && output_.size() >= mine.sent) return true;
      }
      if (std::chrono::steady_clock::now() >= deadline) return false;
      door.pump_for(10);
    }
  }
  // The line's settings as the door left them (the master sees the port's).
  termios settings() const {
    termios t{};
    tcgetattr(master_, &t);
    return t;
  }
  // The caller's modem drops the line.
  void hang_up() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  bool pump(int timeout_ms) {
    if (master_ < 0) return false;
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0 || !(p.revents & POLLIN)) {
      // Before the door opens the port (and after it closes it) the master
      // only reports a hang-up; wait the time out instead of spinning.
      if (p.revents & POLLHUP) std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
      return false;
    }
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    output_.append(buf, static_cast<size_t>(n));
    if (utf8_)
      screen_.feed_utf8(std::string_view(buf, static_cast<size_t>(n)));
    else
      screen_.feed(std::string_view(buf, static_cast<size_t>(n)));
    return true;
  }

  int master_ = -1;
  bool utf8_ = false;
  std::string device_;
  std::string id_;  // the device, as the door's reports name it
  unsigned long long typed_ = 0;
  std::string output_;
  harness::Screen screen_;
};

}  // namespace door_test
