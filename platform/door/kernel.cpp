// Housekeeping: reading both lines, carrier, the time limit, inactivity,
// the status line and the sysop's keys. Every wait of the kit and of the
// program runs through here, so an end is noticed while anyone waits.
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/door/kit.h"
#include "platform/door/od.h"
#include "platform/door/signals.h"

namespace od {

namespace {

// The sysop's Ctrl-key stand-ins for the function keys (a Linux terminal
// has no Alt keys to spare).
int sysop_alias(int key) {
  switch (key) {
    case 0x14: return OD_KEY_F1;  // Ctrl-T: chat
    case 0x18: return OD_KEY_F2;  // Ctrl-X: hang up
    case 0x15: return OD_KEY_F3;  // Ctrl-U: more time
    case 0x04: return OD_KEY_F4;  // Ctrl-D: less time
    case 0x1A: return OD_KEY_F5;  // Ctrl-Z: shell
    default: return key;
  }
}

// Every key, even one dropped below, restarts the inactivity clock and re-arms its warning. The
// Ctrl aliases act only on the console of a door with a remote caller: in local mode 0x14 goes to
// the program as it is, otherwise it becomes F1 and runs at once without entering the queue.
void take_keys(const std::vector<int>& keys, int source) {
  Kit& k = kit();
  for (int key : keys) {
    k.last_key_ms = now_ms();
    k.warned_idle = false;
    if (source == OD_INPUT_LOCAL && !k.local_mode) {
      key = sysop_alias(key);
      if (key >= OD_KEY_F1 && key <= OD_KEY_F10) {
        handle_sysop_key(key);
        continue;
      }
    }
    if (key >= OD_KEY_F1) continue;  // function keys mean nothing to the program
    k.keys.push_back(Key{key, source});
  }
}

}  // namespace

// Either line may be left out of the poll, so remote_at and console_at hold the slot each one got,
// or -1. The keys vector is shared and is emptied after each take_keys(), or one line's keys would
// be queued again under the other's source.
void read_lines(int wait_ms) {
  Kit& k = kit();
  pollfd fds[2];
  int n = 0;
  int remote_at = -1, console_at = -1;
  if (k.remote.open() && !k.remote.gone()) {
    fds[n] = pollfd{k.remote.in_fd(), POLLIN, 0};
    remote_at = n++;
  }
  if (k.console.open() && !k.console.gone() && !k.in_shell) {
    fds[n] = pollfd{k.console.in_fd(), POLLIN, 0};
    console_at = n++;
  }
  // A half-read escape sequence caps the wait at 100 ms, so that tick() below runs in time: a wait
  // of 1000 becomes 100, and a wait of 0 stays 0.
  if (k.remote_keys.waiting() || k.console_keys.waiting())
    wait_ms = std::min<int>(wait_ms, static_cast<int>(KeyDecoder::kEscapeWaitMs));
  if (n == 0) {
    // With no line to poll, the wait is still slept through, so that loops around kernel_pass() do
    // not spin.
    if (wait_ms > 0) poll(nullptr, 0, wait_ms);
    return;
  }
  int ready = poll(fds, static_cast<nfds_t>(n), wait_ms);
  std::vector<int> keys;
  if (ready > 0) {
    // Hang-up and error events lead to a read as well, since it is read() that marks the line gone
    // for the next check_lines().
    if (remote_at >= 0 && (fds[remote_at].revents & (POLLIN | POLLHUP | POLLERR))) {
      std::string data;
      if (k.remote.read(data)) {
        k.remote_keys.feed(data, now_ms(), keys);
        take_keys(keys, OD_INPUT_REMOTE);
        keys.clear();
      }
    }
    if (console_at >= 0 && (fds[console_at].revents & (POLLIN | POLLHUP | POLLERR))) {
      std::string data;
      if (k.console.read(data)) {
        k.console_keys.feed(data, now_ms(), keys);
        take_keys(keys, OD_INPUT_LOCAL);
        keys.clear();
      }
    }
  }
  // These run even when nothing arrived, because silence is what ends a lone Escape.
  k.remote_keys.tick(now_ms(), keys);
  take_keys(keys, OD_INPUT_REMOTE);
  keys.clear();
  k.console_keys.tick(now_ms(), keys);
  take_keys(keys, OD_INPUT_LOCAL);
}

void check_time() {
  Kit& k = kit();
  long now = now_ms();
  if (k.limit_ms >= 0) {
    long left = k.started_ms + k.limit_ms - now;
    if (left <= 0) {
      show_notice(" Your time for this call is up. Goodbye! ");
      end_door("time limit reached");
    }
    // With time_warning 5 the first warning is due from 300000 ms down to just above 60000, where
    // the last-minute warning takes over. Minutes are rounded up, so 299950 ms left reads as 5.
    long warn = k.config.time_warning * 60000L;
    if (!k.warned_time && warn > 0 && left <= warn && left > 60000) {
      k.warned_time = true;
      show_notice(" Only " + std::to_string((left + 59999) / 60000) + " minutes are left for this call. ");
    }
    if (!k.warned_last_minute && left <= 60000) {
      k.warned_time = k.warned_last_minute = true;
      show_notice(" One minute is left for this call. ");
    }
  }
  if (k.inactivity > 0) {
    long idle = now - k.last_key_ms;
    long limit = k.inactivity * 1000L;
    if (idle >= limit) {
      show_notice(" No key for too long: this call ends now. ");
      end_door("inactivity (" + std::to_string(k.inactivity) + (k.inactivity == 1 ? " second" : " seconds") +
               " without a key)");
    }
    // The warning comes 30 seconds before the end, or a quarter of the limit if that is shorter: a
    // limit of 60 seconds warns at 45, one of 300 at 270.
    long warn_at = limit - std::min(30000L, limit / 4);
    if (!k.warned_idle && idle >= warn_at) {
      k.warned_idle = true;
      show_notice(" Press a key: the door ends in " + std::to_string((limit - idle + 999) / 1000) +
                  " seconds without one. ");
    }
  }
}

namespace {

void expire_notice() {
  Kit& k = kit();
  if (!k.notice_shown || now_ms() < k.notice_until_ms) return;
  // Cleared before the generation test, so the notice is retired either way; if the row was drawn
  // on since, the saved cells are out of date and are not put back.
  k.notice_shown = false;
  // Put back what the notice covered, unless the program has drawn there.
  if (k.shadow.row_generation(kCallerRows) != k.notice_generation) return;
  for (int c = 1; c <= kCols; ++c) k.shadow.set_cell(kCallerRows, c, k.notice_saved[c - 1]);
  flush();
}

}  // namespace

void show_notice(const std::string& text) {
  Kit& k = kit();
  if (k.exiting) return;
  // A notice that replaces another keeps the cells saved before the first one; saving again would
  // take the old notice for the program's text.
  if (!k.notice_shown)
    for (int c = 1; c <= kCols; ++c) k.notice_saved[c - 1] = k.shadow.cell(kCallerRows, c);
  for (int c = 1; c <= kCols; ++c) {
    unsigned char ch = c <= static_cast<int>(text.size()) ? static_cast<unsigned char>(text[c - 1]) : ' ';
    // Beyond the text the saved cells return, so a short notice leaves no tail of a longer one.
    Cell cell = c <= static_cast<int>(text.size()) ? Cell{ch, 0x4F} : k.notice_saved[c - 1];
    k.shadow.set_cell(kCallerRows, c, cell);
  }
  // Read only after the row is drawn, so that expire_notice() compares with the row as the notice
  // left it.
  k.notice_generation = k.shadow.row_generation(kCallerRows);
  k.notice_shown = true;
  k.notice_until_ms = now_ms() + 8000;
  k.bell = true;
  plain("\r\n" + text + "\r\n");
  flush();
}

// end_door() does not return, so the first test that holds gives the logged reason. The exiting
// guard lets before_exit wait for keys without starting the end again.
void check_lines() {
  Kit& k = kit();
  if (k.exiting || !k.started) return;
  if (g_hangup) end_door("carrier lost (hang-up signal)");
  if (g_terminate) end_door("ended by a signal");
  if (k.remote.open() && (k.remote.gone() || !k.remote.carrier())) end_door("carrier lost");
  if (k.console.open() && k.console.gone()) {
    if (k.local_mode || !k.remote.open()) end_door("the local console was closed");
    // The sysop's terminal went away; the caller plays on.
    k.console.close();
  }
}

void kernel_pass(int wait_ms) {
  Kit& k = kit();
  if (!k.started) return;
  check_lines();
  read_lines(wait_ms);
  // The second check catches a line that read_lines() has just found lost, before the time limit
  // can claim the end.
  check_lines();
  if (k.exiting) return;
  check_time();
  expire_notice();
  bool resized = g_resized;
  if (resized) {
    // Cleared before the redraw, so a resize signalled meanwhile is handled by the next pass.
    g_resized = 0;
    if (k.console.open()) {
      int rows = k.console.rows();
      k.console_encoder.set_rows(rows >= kRows ? kRows : kCallerRows);
      k.console_encoder.forget();
      k.console.write("\x1b[1;24r");
      flush(false, true);
    }
  }
  // A resize signal tells nothing about a caller on a socket, whose size comes through telnet.
  check_window(resized && k.remote.kind() != LineKind::socket);
  draw_status_line(false);
}

}  // namespace od

void od_start() { od::ensure_started(); }

// The program runs this while it pauses: what it drew goes out first.
void od_kernel() {
  od::ensure_started();
  od::flush();
  if (od_control.after_output) od_control.after_output();
  od::kernel_pass(0);
  od::report_wait(OD_WAIT_PAUSE);
}

int od_time_left() {
  od::ensure_started();
  od::Kit& k = od::kit();
  // Without a limit a full day is reported, 86400 seconds. Otherwise part seconds are cut off,
  // 59999 ms giving 59, and an overrun gives 0.
  if (k.limit_ms < 0) return 24 * 60 * 60;
  long left = k.started_ms + k.limit_ms - od::now_ms();
  return left < 0 ? 0 : static_cast<int>(left / 1000);
}
