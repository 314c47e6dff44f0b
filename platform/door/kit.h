// The kit's own state, one instance, owned here: lines, shadow screen,
// encoders, key queue, clock and limits. Operations reach it through kit().
// Not for the program: od.h is the interface.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/door/config.h"
#include "platform/door/dropfile.h"
#include "platform/door/emu_parser.h"
#include "platform/door/encoder.h"
#include "platform/door/keys.h"
#include "platform/door/line.h"
#include "platform/door/od.h"
#include "platform/door/shadow.h"

namespace od {

struct Key {
  int code;
  int source;  // OD_INPUT_REMOTE or OD_INPUT_LOCAL
};

struct Kit {
  bool settings_loaded = false;
  bool started = false;
  bool starting = false;
  bool exiting = false;
  bool local_mode = false;
  Config config;
  std::vector<std::string> config_messages;
  DropInfo drop;

  Shadow shadow;
  Line remote;   // the caller's line; none in local mode
  Line console;  // the sysop's console; in local mode the only line
  Emulation remote_emulation = Emulation::ansi;
  Encoder remote_encoder;
  Encoder console_encoder;
  EmuParser emu_parser;
  std::string plain_pending;  // the text stream of a caller without ANSI or AVATAR
  bool plain_after_cr = false;  // the last byte of that stream was a carriage return
  bool plain_in_escape = false, plain_escape_start = false;  // a code cut between two texts
  long output_since_ms = -1;  // when the first change not yet sent was made; -1 none
  bool bell = false;          // a BEL was printed: terminals ring it
  KeyDecoder remote_keys, console_keys;
  std::deque<Key> keys;

  // Time, from the monotonic clock, in milliseconds.
  long started_ms = 0;
  long limit_ms = -1;         // -1: no time limit
  long last_key_ms = 0;
  int inactivity = 0;         // seconds, 0 off
  bool warned_time = false, warned_last_minute = false, warned_idle = false;
  // A notice shown on row 24, taken away again after a while.
  bool notice_shown = false;
  long notice_until_ms = 0;
  Cell notice_saved[kCols];
  unsigned long long notice_generation = 0;

  int status_setting = 0;     // 8: none
  int status_page = 0;        // 0 caller and keys, 1 the banner
  bool status_user_off = false;
  long status_drawn_ms = -1;
  bool in_chat = false;
  bool in_shell = false;
  std::string end_reason;
  // The caller's window (window_size.cpp).
  unsigned long size_reports_seen = 0;
  bool window_checked = false;   // the size at the start has been looked at
  bool window_waiting = false;   // the caller is asked for a larger window
  bool window_accepted = false;  // Enter: the caller plays in a small window

  unsigned long long errors_sent = 0;  // bytes said on standard error
  // Who watches the waits (waits.cpp), and what they were told last.
  od_wait_observer wait_observers[8] = {};
  int wait_observer_count = 0;
  od_wait_report last_wait{};
  bool wait_told = false;
};

Kit& kit();
using platform::now_ms;  // the kit's clock for its waits and limits

void load_settings();  // configuration only; enough for the log
void ensure_started();  // the whole start: drop file, lines, screen
[[noreturn]] void fatal(const std::string& message);  // before the door runs: errorlevel 1

// Sends the shadow's changes; remote and console may be left out. The kit
// flushes when it is about to wait for the caller (a key, the program's
// od_kernel while it pauses) and when the door ends.
void flush(bool to_remote = true, bool to_console = true);
// An operation changed the shadow: the change goes out with the next flush,
// or at once when output has gone on without a wait for a while, so that a
// long listing appears as it goes.
void changed();
// Text the plain (no ANSI, no AVATAR) remote receives as it is, and text in
// the caller's emulation that it receives without the codes.
void plain(std::string_view text);
void plain_emu(std::string_view text);
// A line was lost: the end of the door, unless it is already ending.
void check_lines();
[[noreturn]] void end_door(const std::string& reason, bool hang_up = false);

void draw_status_line(bool force);
void show_notice(const std::string& text);
void handle_sysop_key(int key);
void run_shell();
void kit_chat();

// The kit begins to wait: its output goes out, and the observers are told
// unless nothing changed since they were told last (od_observe_waits).
void report_wait(od_wait_kind kind);
// One pass of housekeeping, waiting up to wait_ms for input.
void kernel_pass(int wait_ms);
// Reads both lines, waiting up to wait_ms: keys join the queue, the sysop's
// keys act.
void read_lines(int wait_ms);
// The time limit and inactivity.
void check_time();
// The caller's screen cleared in the PC's colours (the door's start).
void clean_start();
// A new window size (resized: the terminal said so by signal): a window
// too small is waited out, a new one redrawn whole.
void check_window(bool resized);
void log_line(const std::string& text);  // one line of the door log (log.cpp)
// A message for the sysop: on the local console when there is one, and on
// standard error unless that is the console's own terminal.
void say(const std::string& message);
const char* program_label();  // prog_name, or the program file's name
// The terminals' own settings back; the console's cursor goes below the
// caller's screen unless keep_cursor.
void restore_terminals(bool keep_cursor = false);
void at_program_end();  // registered with atexit when the kit starts

}  // namespace od
