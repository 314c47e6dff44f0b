// What the sysop has on the local console: the status line (row 25) and the
// keys F1 chat, F2 hang up, F3 and F4 five minutes more or less, F5 a shell,
// F6 the next status-line page (Ctrl-T, Ctrl-X, Ctrl-U, Ctrl-D and Ctrl-Z do
// the same as F1 to F5). Also the kit's own line chat.
#include <errno.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/door/kit.h"
#include "platform/door/od.h"

namespace od {

namespace {

constexpr int kStatusAttr = 0x70;  // black on grey

// While the sysop's chat key runs its chat (the program's hook included).
bool opened_at_console = false;

std::string status_text() {
  Kit& k = kit();
  if (k.status_page == 1 && od_control.status_banner) return std::string(od_control.status_banner).substr(0, 79);
  char left[80];
  std::string time;
  if (k.limit_ms < 0) {
    time = "no limit";
  } else {
    long m = (k.started_ms + k.limit_ms - now_ms() + 59999) / 60000;
    time = std::to_string(m < 0 ? 0 : m) + " min left";
  }
  std::snprintf(left, sizeof left, " %.24s  node %d  %s", od_control.user_name, od_control.node, time.c_str());
  std::string keys = "F1 chat F2 hangup F3/F4 time F5 shell ";
  std::string line = left;
  if (line.size() + keys.size() < 80) line += std::string(80 - line.size() - keys.size(), ' ') + keys;
  return line.substr(0, 80);
}

}  // namespace

void draw_status_line(bool force) {
  Kit& k = kit();
  if (!k.console.open() || k.local_mode) {
    return;
  }
  long now = now_ms();
  if (!force && k.status_drawn_ms >= 0 && now - k.status_drawn_ms < 1000) return;
  k.status_drawn_ms = now;
  bool on = k.status_setting != OD_STATUS_NONE && !k.status_user_off;
  unsigned long long before = k.shadow.row_generation(kRows);
  k.shadow.set_status(on ? status_text() : "", on ? kStatusAttr : 7);
  if (k.shadow.row_generation(kRows) != before) flush(false, true);
}

void run_shell() {
  Kit& k = kit();
  if (!k.console.open() || k.in_shell) return;
  if (od_control.before_shell_hook) od_control.before_shell_hook();
  if (od_control.before_shell_message && *od_control.before_shell_message) od_disp_str(od_control.before_shell_message);
  // The caller sees what the hook and the message drew before the shell
  // holds the program: nothing is sent while it runs.
  flush(true, false);
  k.console.write("\x1b[r\x1b[0m\x1b[2J\x1b[H");
  k.console.restore();
  k.in_shell = true;
  pid_t pid = fork();
  if (pid == 0) {
    // The kit ignores SIGPIPE; the sysop's shell and its commands must not.
    signal(SIGPIPE, SIG_DFL);
    dup2(k.console.in_fd(), 0);
    dup2(k.console.out_fd(), 1);
    dup2(k.console.out_fd(), 2);
    const char* shell = std::getenv("SHELL");
    if (!shell || !*shell) shell = "/bin/sh";
    execl(shell, shell, static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid > 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  k.in_shell = false;
  k.console.raw();
  k.console.write("\x1b[0m\x1b[2J\x1b[1;24r");
  k.console_encoder.forget();
  if (od_control.after_shell_message && *od_control.after_shell_message) od_disp_str(od_control.after_shell_message);
  if (od_control.after_shell_hook) od_control.after_shell_hook();
  draw_status_line(true);
  flush();
}

void handle_sysop_key(int key) {
  Kit& k = kit();
  if (od_control.chat_hot_key && key == od_control.chat_hot_key) {
    if (k.in_chat) return;
    od_control.chat_active = true;
    opened_at_console = true;
    if (od_control.chat_hook) {
      k.in_chat = true;
      od_control.chat_hook();
      k.in_chat = false;
    }
    if (od_control.chat_active) od_chat();
    opened_at_console = false;
    return;
  }
  switch (key) {
    case OD_KEY_F2:
      log_line("The sysop hung up on the caller");
      end_door("the sysop hung up", true);
    case OD_KEY_F3:
    case OD_KEY_F4:
      if (k.limit_ms < 0) break;
      k.limit_ms += key == OD_KEY_F3 ? 5 * 60000L : -5 * 60000L;
      if (k.started_ms + k.limit_ms - now_ms() > 60000) k.warned_last_minute = false;
      if (k.started_ms + k.limit_ms - now_ms() > k.config.time_warning * 60000L) k.warned_time = false;
      draw_status_line(true);
      break;
    case OD_KEY_F5:
      run_shell();
      break;
    case OD_KEY_F6:
      if (!k.status_user_off && k.status_page == 0 && od_control.status_banner) {
        k.status_page = 1;
      } else if (!k.status_user_off) {
        k.status_user_off = true;
      } else {
        k.status_user_off = false;
        k.status_page = 0;
      }
      draw_status_line(true);
      break;
    default:
      break;
  }
}

// The kit's own chat: both sides type on one screen, the caller in cyan,
// the sysop in red; Escape ends it and the screen comes back as it was.
// Either side's Escape counts: the program may open this chat for a caller
// when no sysop sits at the console, and the caller must be able to leave.
void kit_chat() {
  Kit& k = kit();
  static bool running = false;
  if (running) return;
  running = true;
  bool was_in_chat = k.in_chat;
  k.in_chat = true;
  od_control.chat_active = true;
  Shadow saved = k.shadow;
  od_set_attrib(0x0E);
  // Say what is true: only the sysop's own key at the console means the
  // sysop is there. A caller's page reaches a console, if there is one,
  // with a bell; without one nobody can answer.
  const bool sysop_opened = opened_at_console && !k.local_mode;
  if (sysop_opened) {
    log_line("Chat with the sysop");
    od_disp_str("\r\n\r\nThe sysop is here to chat. \r\n");
  } else if (k.local_mode) {
    od_disp_str("\r\n\r\nThis is local play: there is no caller to chat with. Escape ends the chat. \r\n");
  } else if (k.console.open()) {
    log_line("The caller paged the sysop");
    k.console.write("\a");
    od_disp_str("\r\n\r\nThe sysop has been paged; an answer comes here if the sysop is at the console. "
                "Escape ends the chat. \r\n");
  } else {
    log_line("The caller paged the sysop; this node has no sysop console");
    od_disp_str("\r\n\r\nNo sysop console watches this node, so nobody can answer the chat now. "
                "Escape ends it. \r\n");
  }
  int side = -1;
  while (true) {
    int key = od_get_key(true);
    int who = od_control.last_input;
    if (key == 27) break;
    if (who != side) {
      side = who;
      od_set_attrib(who == OD_INPUT_LOCAL ? 0x0C : 0x0B);
    }
    if (key == '\r') {
      od_disp_str("\r\n");
    } else if (key == '\b' || key == 127) {
      od_disp_str("\b \b");
    } else if (key >= 32 && key <= 255) {
      od_putch(key);
    }
  }
  k.shadow.copy_screen(saved);
  od_control.chat_active = false;
  k.in_chat = was_in_chat;
  running = false;
  plain("\r\n");
  flush();
}

}  // namespace od

void od_chat() {
  od::ensure_started();
  od::kit_chat();
}

void od_set_statusline(int setting) {
  // Only a setting: the kit need not start for it, so a program may choose
  // before the first operation.
  od::load_settings();
  od::Kit& k = od::kit();
  k.status_setting = setting;
  if (setting == 9) k.status_page = 1;
  if (k.started) od::draw_status_line(true);
}
