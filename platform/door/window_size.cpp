// The caller's window and the clean start. The door draws an 80 x 24
// screen; a caller whose window is smaller would see its rows wrap into
// each other, so the kit says what it needs and what it has, and waits for
// a larger window (or for Enter: the caller plays on as things are). The
// size comes from the terminal itself on standard I/O and from window-size
// reports on a socket. A new size redraws the whole screen.
#include <string>

#include "platform/door/kit.h"
#include "platform/door/od.h"
#include "platform/door/signals.h"

namespace od {

namespace {

bool fits(int cols, int rows) { return cols >= kCols && rows >= kCallerRows; }

void show_size_line(int cols, int rows) {
  Kit& k = kit();
  std::string text = k.remote_emulation == Emulation::plain ? std::string("\r\n") : std::string("\x1b[0m\x1b[2J\x1b[H");
  text += "This game needs a window of " + std::to_string(kCols) + " x " + std::to_string(kCallerRows) +
          "; this one is " + std::to_string(cols) + " x " + std::to_string(rows) + ".\r\n";
  text += "Make it larger, or press Enter to play in this one.\r\n";
  k.remote.write(text);
}

// Waits until the window is large enough, Enter is pressed or the call ends.
void wait_for_window(int cols, int rows) {
  Kit& k = kit();
  k.window_waiting = true;
  log_line("The caller's window is " + std::to_string(cols) + " x " + std::to_string(rows) + "; waiting for " +
           std::to_string(kCols) + " x " + std::to_string(kCallerRows));
  show_size_line(cols, rows);
  unsigned long seen = k.remote.size_reports();
  size_t kept = k.keys.size();  // keys typed before the wait stay the program's
  for (;;) {
    check_lines();
    report_wait(OD_WAIT_KEY);
    read_lines(250);
    check_lines();
    check_time();
    bool enter = false;
    while (k.keys.size() > kept) {
      if (k.keys.back().code == '\r') enter = true;
      k.keys.pop_back();
    }
    if (enter) {
      k.window_accepted = true;
      log_line("The caller plays in a window of " + std::to_string(cols) + " x " + std::to_string(rows));
      break;
    }
    bool report = k.remote.size_reports() != seen || g_resized;
    g_resized = 0;
    if (!report) continue;
    seen = k.remote.size_reports();
    int c = 0, r = 0;
    if (!k.remote.size(c, r) || fits(c, r)) break;
    if (c != cols || r != rows) {
      cols = c;
      rows = r;
      show_size_line(cols, rows);
    }
  }
  k.size_reports_seen = k.remote.size_reports();
  k.window_waiting = false;
}

}  // namespace

void clean_start() {
  Kit& k = kit();
  if (!k.remote.open() || k.remote_emulation == Emulation::plain) return;
  // Whatever the host left on the caller's screen goes, in the PC's colours.
  const Codes& codes = k.remote_emulation == Emulation::avatar ? avatar_codes() : ansi_codes();
  std::string out;
  codes.attribute(out, 7, false, 7);
  if (!codes.clear_screen(out, 7)) out += "\x1b[2J";
  codes.position(out, 1, 1);
  k.remote.write(out);
  k.remote_encoder.assume(k.shadow);
}

void check_window(bool resized) {
  Kit& k = kit();
  if (!k.remote.open() || k.remote.gone() || k.window_waiting || k.exiting) return;
  bool report = k.remote.size_reports() != k.size_reports_seen;
  k.size_reports_seen = k.remote.size_reports();
  if (!report && !resized && k.window_checked) return;
  bool first = !k.window_checked;
  k.window_checked = true;
  int cols = 0, rows = 0;
  if (!k.remote.size(cols, rows)) return;
  if (!fits(cols, rows) && !k.window_accepted) wait_for_window(cols, rows);
  else if (first) return;  // nothing drawn yet in a window that fits
  // A new window shows nothing of what was drawn: all of it again.
  k.remote_encoder.forget();
  flush(true, false);
}

}  // namespace od
