// The end of the door. Every end, the program's own and the kit's (lost
// carrier, time limit, inactivity, the sysop's hang-up), runs before_exit
// once, writes one log line with the reason and the errorlevel, gives the
// terminals back their settings and exits.
#include <cstdlib>
#include <string>

#include "platform/door/kit.h"
#include "platform/door/od.h"

namespace od {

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
