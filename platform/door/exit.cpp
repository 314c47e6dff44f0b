// The end of the door and the door log. Every end, the program's own and
// the kit's (lost carrier, time limit, inactivity, the sysop's hang-up),
// runs before_exit once, writes one log line with the reason and the
// errorlevel, gives the terminals back their settings and exits.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/door/kit.h"
#include "platform/door/od.h"

extern char* program_invocation_short_name;

namespace od {

const char* program_label() {
  return od_control.prog_name[0] ? od_control.prog_name : program_invocation_short_name;
}

void log_line(const std::string& text) {
  load_settings();
  Kit& k = kit();
  if (!k.config.log_enabled) return;
  std::string path = k.config.log_file;
  if (!path.empty() && path[0] != '/' && !k.config.door_dir.empty()) path = k.config.door_dir + "/" + path;
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
  std::string line = std::string(stamp) + "  " + program_label() + "  node " + std::to_string(od_control.node) +
                     "  " + text + "\n";
  // One write on a file opened for appending, so that nodes sharing the
  // log do not tear each other's lines.
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ssize_t ignored = write(fd, line.data(), line.size());
  (void)ignored;
  close(fd);
}

void restore_terminals(bool keep_cursor) {
  Kit& k = kit();
  if (k.console.open() && !k.console.gone()) {
    if (keep_cursor) {
      // The whole screen scrolls again; the cursor stays below the last text.
      k.console.write("\x1b" "7\x1b[r\x1b" "8\x1b[0m");
    } else {
      k.console.write("\x1b[r\x1b[0m");
      k.console.write(k.console_encoder.options().rows >= kRows ? "\x1b[25;1H\x1b[K" : "\x1b[24;1H\r\n");
    }
  }
  k.remote.restore();
  k.console.restore();
}

namespace {
bool finished = false;  // od_exit has sent the last output and restored the terminals
}  // namespace

// A program that ends without od_exit (a return from main, exit) still
// sends what it drew last and gives the terminals back their settings.
void at_program_end() {
  if (finished || !kit().started) return;
  finished = true;
  flush();
  restore_terminals(true);
}

void end_door(const std::string& reason, bool hang_up) {
  kit().end_reason = reason;
  od_exit(od_control.auto_errorlevel, hang_up);
}

}  // namespace od

void od_exit(int errorlevel, bool hang_up) {
  od::Kit& k = od::kit();
  static bool exiting = false;
  if (!exiting) {
    exiting = true;
    k.exiting = true;
    // The program's last words still reach a line that is up.
    if (od_control.before_exit) od_control.before_exit();
  }
  // Re-entered from before_exit (or a second call): the rest happens once.
  if (!od::finished) {
    od::finished = true;
    std::string reason = k.end_reason.empty() ? "the program ended" : k.end_reason;
    od::flush();
    od::log_line("End: " + reason + ", errorlevel " + std::to_string(errorlevel));
    od::restore_terminals();
    if (hang_up) k.remote.hang_up();
  }
  std::exit(errorlevel);
}

void od_log_write(const char* text) {
  if (text) od::log_line(text);
}
