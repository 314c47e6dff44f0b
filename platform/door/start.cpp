// The kit's start: the configuration, then (on the first operation) the
// drop file, the lines and the screens. od_control and the kit's state are
// defined here.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>

#include "platform/door/emulation.h"
#include "platform/door/kit.h"
#include "platform/door/nodelock.h"
#include "platform/door/od.h"
#include "platform/door/signals.h"

od_control_block od_control;

namespace od {

Kit& kit() {
  static Kit k;
  return k;
}

namespace {

void copy(char* to, size_t size, const std::string& from) {
  std::snprintf(to, size, "%s", from.c_str());
}

bool locale_is_utf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) return strcasestr(v, "UTF-8") || strcasestr(v, "UTF8");
  }
  return false;
}

// fd is this process's controlling terminal (what /dev/tty opens).
bool is_controlling_terminal(int fd) {
  if (!isatty(fd)) return false;
  pid_t sid = tcgetsid(fd);
  return sid >= 0 && sid == getsid(0);
}

bool is_socket(int fd) {
  struct stat st {};
  return fd >= 0 && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// Two terminal descriptors that reach the same terminal device.
bool same_terminal(int a, int b) {
  if (!isatty(a) || !isatty(b)) return false;
  if (is_controlling_terminal(a) && is_controlling_terminal(b)) return true;
  struct stat sa, sb;
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

// The sysop's console while a caller plays: only the terminal the sysop has
// named (SysopConsole). Whoever types on the console has the sysop's keys
// and a shell, and the door's own terminal may well be the caller's (a BBS
// run as the login shell of the caller's session starts doors on pipes or a
// socket inside it), so no terminal is taken on a guess.
void open_sysop_console(const Line& remote) {
  Kit& k = kit();
  const std::string& device = k.config.sysop_console;
  if (device.empty()) return;
  int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  std::string problem;
  if (fd < 0) {
    problem = std::string("cannot be opened (") + std::strerror(errno) + ")";
  } else if (!isatty(fd)) {
    problem = "is not a terminal";
  } else if (remote.open() && (same_terminal(fd, remote.in_fd()) || same_terminal(fd, remote.out_fd()))) {
    problem = "is the caller's own line";
  }
  if (!problem.empty()) {
    if (fd >= 0) ::close(fd);
    log_line("The sysop's console " + device + " (SysopConsole) " + problem + "; the door runs without one");
    return;
  }
  k.console.attach_console(fd, fd);
}

// Two descriptors that reach the same terminal (or file).
bool same_file(int a, int b) {
  struct stat sa, sb;
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void start_console() {
  Kit& k = kit();
  k.console.raw();
  int rows = k.console.rows();
  EncoderOptions o;
  o.emulation = Emulation::ansi;
  o.utf8 = locale_is_utf8();
  o.rows = rows >= kRows ? kRows : kCallerRows;
  o.region_scroll = true;
  k.console_encoder = Encoder(o);
  // The door takes the whole console: cleared, with the caller's 24 rows as
  // the scrolling region so that the status line below stays.
  k.console.write("\x1b[0m\x1b[2J\x1b[1;24r");
  k.console_encoder.assume(k.shadow);
}

}  // namespace

void say(const std::string& message) {
  Kit& k = kit();
  std::string text = message + "\r\n";
  if (k.console.open() && k.console.out_fd() != 2) {
    k.console.write(text);
  }
  // Standard error gets it too (the BBS may log it), unless it is the very
  // terminal the console just showed it on.
  if (!k.console.open() || (!k.local_mode && !same_file(k.console.out_fd(), 2))) {
    const ssize_t written = write(2, text.data(), text.size());
    if (written > 0) k.errors_sent += static_cast<unsigned long long>(written);
  }
}

void load_settings() {
  Kit& k = kit();
  if (k.settings_loaded) return;
  k.settings_loaded = true;
  if (od_control.config_reader && od_control.config_file && *od_control.config_file) {
    read_config(od_control.config_file, k.config, od_control.config_custom, k.config_messages);
  }
  if (od_control.node == 0 && k.config.node) od_control.node = k.config.node;
  if (k.config.remote_utf8) od_control.remote_utf8 = true;
  if (!k.config.status_line) k.status_setting = OD_STATUS_NONE;
}

void fatal(const std::string& message) {
  say(message);
  log_line(message);
  log_line("End: the door could not start, errorlevel 1");
  restore_terminals();
  std::exit(1);
}

namespace {

// The settings read, the signals caught, and the configuration's messages
// logged: the log is the first thing a sysop looks at when a start fails.
void take_settings() {
  Kit& k = kit();
  load_settings();
  install_signal_handlers();
  k.local_mode = od_control.force_local || k.config.local_mode;
  for (const std::string& m : k.config_messages) {
    log_line(m);
  }
}

// Local play: the sysop at the terminal the door was started on.
void start_local() {
  Kit& k = kit();
  if (isatty(0) && isatty(1)) {
    k.console.attach_console(0, 1);
  } else {
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0)
      k.console.attach_console(fd, fd);
    else
      k.console.attach_console(0, 1);
  }
  if (!od_control.user_name[0]) copy(od_control.user_name, sizeof od_control.user_name, "Sysop");
  od_control.user_ansi = true;
  od_control.user_avatar = false;
  od_control.baud = 0;
  if (!k.config.sysop_name.empty())
    copy(od_control.sysop_name, sizeof od_control.sysop_name, k.config.sysop_name);
  else if (!od_control.sysop_name[0])
    copy(od_control.sysop_name, sizeof od_control.sysop_name, "Sysop");
  od_control.drop_file[0] = '\0';
}

// The BBS's drop file: the caller, the node, the terminal and the time left.
void read_the_drop_file() {
  Kit& k = kit();
  std::string dir = od_control.info_path[0] ? od_control.info_path : k.config.bbs_dir;
  std::string error;
  DropChoice choice;
  choice.kind = k.config.drop_file_type;
  choice.max_age_minutes = k.config.drop_file_max_age;
  if (!read_drop_file(dir, od_control.node, k.drop, error, choice)) {
    // Warned on the sysop's console when one is named, and on standard error.
    open_sysop_console(k.remote);
    fatal(std::string(program_label()) + ": " + error + "; the door cannot run without the drop file the BBS writes");
  }
  const DropInfo& d = k.drop;
  copy(od_control.user_name, sizeof od_control.user_name, d.user_name);
  copy(od_control.user_alias, sizeof od_control.user_alias, d.alias);
  copy(od_control.user_location, sizeof od_control.user_location, d.location);
  copy(od_control.drop_file, sizeof od_control.drop_file, d.file);
  std::string sysop = !k.config.sysop_name.empty() ? k.config.sysop_name : d.sysop_name;
  copy(od_control.sysop_name, sizeof od_control.sysop_name, sysop.empty() ? "Sysop" : sysop);
  if (od_control.node == 0) od_control.node = d.node;
  od_control.user_ansi = d.emulation != Emulation::plain;
  od_control.user_avatar = d.emulation == Emulation::avatar;
  od_control.baud = d.baud;
  if (d.screen_rows > 0) od_control.user_screen_rows = d.screen_rows;
  if (d.seconds_left >= 0) od_control.user_timelimit = d.seconds_left / 60;
}

// The caller's line. Linux BBS software runs doors on standard I/O and
// says so in various ways, so only a real socket or a configured serial
// device changes that. Then the sysop's console and the node's lock.
void open_the_line() {
  Kit& k = kit();
  const DropInfo& d = k.drop;
  if (d.handle > 2 && is_socket(d.handle)) {
    k.remote.attach_socket(d.handle);
  } else if (!k.config.serial_port.empty()) {
    std::string serr;
    long baud = k.config.locked_bps ? k.config.locked_bps : d.baud;
    if (!k.remote.open_serial(k.config.serial_port, baud, serr)) fatal(std::string(program_label()) + ": " + serr);
    if (k.config.locked_bps) od_control.baud = k.config.locked_bps;
  } else {
    k.remote.attach_stdio();
  }
  open_sysop_console(k.remote);
  take_door_node_lock();
}

void name_the_system() {
  Kit& k = kit();
  if (!k.config.system_name.empty())
    copy(od_control.system_name, sizeof od_control.system_name, k.config.system_name);
  else if (!od_control.system_name[0] && !k.drop.system_name.empty())
    copy(od_control.system_name, sizeof od_control.system_name, k.drop.system_name);
}

// The caller's terminal as the drop file names it (AVATAR, ANSI or plain),
// the encoder for it, and a clean screen to start on.
void start_remote_screen() {
  Kit& k = kit();
  k.remote.raw();
  k.remote_emulation = od_control.user_avatar ? Emulation::avatar
                       : od_control.user_ansi ? Emulation::ansi
                                              : Emulation::plain;
  EncoderOptions o;
  o.emulation = k.remote_emulation == Emulation::avatar ? Emulation::avatar : Emulation::ansi;
  o.utf8 = od_control.remote_utf8;
  k.remote_encoder = Encoder(o);
  k.remote_encoder.assume(k.shadow);
  k.emu_parser.set_avatar(k.remote_emulation == Emulation::avatar);
  clean_start();
}

// The clock starts: the call's time limit (the drop file's time left, cut
// to MaxDoorTime) and the caller's allowed idle time.
void start_timers() {
  Kit& k = kit();
  k.started_ms = now_ms();
  k.last_key_ms = k.started_ms;
  long limit_s = -1;
  if (!k.local_mode && k.drop.seconds_left > 0) limit_s = k.drop.seconds_left;
  if (k.config.max_door_time > 0) {
    long cap = k.config.max_door_time * 60L;
    limit_s = limit_s < 0 ? cap : std::min(limit_s, cap);
  }
  k.limit_ms = limit_s < 0 ? -1 : limit_s * 1000;
  if (!k.local_mode) {
    // The program's own setting wins; the configuration's otherwise.
    k.inactivity = od_control.inactivity > 0 ? od_control.inactivity : k.config.inactivity;
  } else {
    k.inactivity = od_control.inactivity;
  }
}

// Started: the end is made ready, the start logged, and the first screen
// (the status line) sent.
void finish_start() {
  Kit& k = kit();
  k.started = true;
  k.starting = false;
  // What the end sends with is made first, so that it outlives the handler
  // (objects made later are destroyed before it runs).
  ansi_codes();
  avatar_codes();
  std::atexit(at_program_end);
  if (k.local_mode) {
    log_line("Start: local mode, caller " + std::string(od_control.user_name));
  } else {
    log_line("Start: node " + std::to_string(od_control.node) + ", caller " + od_control.user_name +
             ", drop file " + od_control.drop_file);
  }
  draw_status_line(true);
  flush();
  // A window size the host sent with the line is waiting already.
  if (k.remote.open()) {
    read_lines(0);
    check_window(false);
  }
}

}  // namespace

void ensure_started() {
  Kit& k = kit();
  if (k.started || k.starting) return;
  k.starting = true;
  take_settings();
  if (k.local_mode) {
    start_local();
  } else {
    read_the_drop_file();
    open_the_line();
  }
  name_the_system();
  if (k.remote.open()) start_remote_screen();
  if (k.console.open()) start_console();
  start_timers();
  finish_start();
}

}  // namespace od
