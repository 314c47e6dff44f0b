// A small program for the harness's own tests: it draws known screens, echoes
// keys, ends in known ways and reports what it sees of its terminal.
//   harness_demo screen         coloured CP437 glyphs (see draw_screen)
//   harness_demo avatar         the same kind of screen in AVATAR/0
//   harness_demo utf8           UTF-8 text in colour
//   harness_demo echo           raw keys: shows them, "got LINE" on Enter; "quit" exits 3
//   harness_demo exit N         "bye", exit code N
//   harness_demo signal N       dies of signal N
//   harness_demo hangup FD      waits for input; writes what ended it to FD
//   harness_demo env NAME       NAME's value, the directory, the window size and the
//                               open descriptors
//   harness_demo ticks N        N lines 20 ms apart, then "done", then waits
//   harness_demo flood          a line every 10 ms, for ever
//   harness_demo burst N        N coloured lines at once, then "end"
//   harness_demo query          asks the terminal where the cursor is
//   harness_demo sleep          waits for ever, reading and ignoring input
#include <dirent.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void out(const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    const ssize_t n = write(1, s.data() + done, s.size() - done);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

// Bytes go out as they are (no LF to CR LF) and keys come in one at a time
// without echo, as a door has its line.
void raw_mode() {
  termios t{};
  if (tcgetattr(0, &t) != 0) return;
  cfmakeraw(&t);
  tcsetattr(0, TCSANOW, &t);
}

std::string at(int row, int col) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

// PC colour to SGR: bold for the bright half, ANSI's own colour order.
std::string sgr(int fg, int bg, bool blink = false) {
  static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return std::string("\x1b[0;") + (fg & 8 ? "1;" : "") + (blink ? "5;" : "") + "3" +
         std::to_string(ansi[fg & 7]) + ";4" + std::to_string(ansi[bg & 7]) + "m";
}

bool bbs_control(int b) { return b == 7 || b == 8 || b == 9 || b == 10 || b == 13 || b == 27; }

// Row 1 a title; row 3 a block in each of the 16 foregrounds, the background
// (c + 1) & 7; row 5 the low pictures 1-31 that are not controls; rows 6 and 7
// bytes 127-255; row 8 blinking yellow on blue; row 9 x's cleared from column
// 10 on red; row 10 relative moves; row 20 "ready".
void draw_screen() {
  std::string s = "\x1b[2J" + sgr(7, 0) + "harness demo";
  s += at(3, 1);
  for (int c = 0; c < 16; ++c) s += sgr(c, (c + 1) & 7) + "\xdb";
  s += sgr(7, 0) + at(5, 1);
  for (int b = 1; b < 32; ++b)
    if (!bbs_control(b)) s += static_cast<char>(b);
  s += at(6, 1);
  for (int b = 127; b < 207; ++b) s += static_cast<char>(b);
  s += at(7, 1);
  for (int b = 207; b < 256; ++b) s += static_cast<char>(b);
  s += at(8, 1) + sgr(14, 1, true) + "BLINK" + sgr(7, 0);
  s += at(9, 1) + std::string(80, 'x') + at(9, 10) + "\x1b[41m\x1b[K" + sgr(7, 0);
  // From (10,10): right 5 to col 15 "R", down 2 "D" at (12,16), left 10 "L"
  // at (12,7), up 1 "U" at (11,8).
  s += at(10, 10) + "\x1b[5CR\x1b[2BD\x1b[10DL\x1b[AU";
  s += at(20, 1) + "ready";
  out(s);
}

void draw_avatar() {
  std::string s = "\x0c";                              // clear, attribute 3
  s += "cyan";
  s += "\x16\x08\x03\x05";                             // to row 3, col 5
  s += "\x16\x01\x1e" "yellow on blue";                // attribute 0x1E
  s += "\x16\x08\x04\x01" "\x19\xdb\x0a";              // ten blocks on row 4
  s += "\x16\x01\x0c" "\x16\x02" "blink";             // red, then blink on
  s += "\x16\x08\x05\x01" "\x16\x01\x07" "abcdef";     // grey
  s += "\x16\x05\x16\x05\x16\x05" "\x16\x01\x40\x16\x07";  // back 3, red bg, clear to end
  s += "\x16\x01\x07" "\x16\x08\x0a\x0a";            // grey, to row 10, col 10
  s += "\x16\x03" "U" "\x16\x04\x16\x04" "D" "\x16\x06" "R";  // up, down 2, right
  s += "\x1b[7;1H" "\x1b[1;32m" "ansi too" "\x16\x01\x07";
  s += "\x16\x08\x14\x01" "ready";
  out(s);
}

void echo_keys() {
  out("echo ready\r\n");
  std::string line;
  char c;
  while (read(0, &c, 1) == 1) {
    if (c == '\r' || c == '\n') {
      out("\r\ngot " + line + "\r\n");
      if (line == "quit") std::exit(3);
      line.clear();
    } else {
      line += c;
      out(std::string(1, c));
    }
  }
}

volatile sig_atomic_t got_hangup = 0;
void on_hangup(int) { got_hangup = 1; }

void wait_for_hangup(int report_fd) {
  struct sigaction sa{};
  sa.sa_handler = on_hangup;
  sigaction(SIGHUP, &sa, nullptr);  // no SA_RESTART: the read ends on it
  out("waiting\r\n");
  char c;
  ssize_t n;
  while ((n = read(0, &c, 1)) == 1) {
  }
  const int error = errno;
  std::string report = std::string("sighup=") + (got_hangup ? "yes" : "no") + " read=" +
                       (n == 0 ? "eof" : std::strerror(error)) + "\n";
  (void)!write(report_fd, report.data(), report.size());
  std::exit(0);
}

void show_env(const char* name) {
  const char* value = std::getenv(name);
  std::string s = std::string(name) + (value ? std::string("=") + value : " unset") + "\r\n";
  char cwd[4096];
  s += std::string("cwd=") + (getcwd(cwd, sizeof cwd) ? cwd : "?") + "\r\n";
  winsize size{};
  ioctl(0, TIOCGWINSZ, &size);
  s += "size=" + std::to_string(size.ws_col) + "x" + std::to_string(size.ws_row) + "\r\n";
  s += "fds=";
  if (DIR* d = opendir("/proc/self/fd")) {
    const int own = dirfd(d);
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      const int fd = std::atoi(e->d_name);
      if (fd > 2 && fd != own) s += std::to_string(fd) + ",";
    }
    closedir(d);
  }
  s += "\r\nend\r\n";
  out(s);
}

void query_cursor() {
  raw_mode();
  out(at(5, 7) + "\x1b[6n");
  std::string reply;
  char c;
  while (read(0, &c, 1) == 1) {
    if (c == '\x1b') continue;
    reply += c;
    if (c == 'R') break;
  }
  out(at(1, 1) + "reply " + reply);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const int arg = argc > 2 ? std::atoi(argv[2]) : 0;
  if (mode == "screen") {
    raw_mode();
    draw_screen();
  } else if (mode == "avatar") {
    raw_mode();
    draw_avatar();
  } else if (mode == "utf8") {
    out("\x1b[2J\x1b[H\x1b[1;31m\xe2\x98\xba caf\xc3\xa9 \xe2\x96\x88\x1b[0m\r\nplain\r\n");
  } else if (mode == "echo") {
    raw_mode();
    echo_keys();
  } else if (mode == "exit") {
    out("bye\r\n");
    return arg;
  } else if (mode == "signal") {
    signal(arg, SIG_DFL);
    raise(arg);
    return 1;
  } else if (mode == "hangup") {
    wait_for_hangup(arg);
  } else if (mode == "env") {
    show_env(argc > 2 ? argv[2] : "TERM");
  } else if (mode == "ticks") {
    for (int i = 1; i <= arg; ++i) {
      out("tick " + std::to_string(i) + "\r\n");
      usleep(20000);
    }
    out("done\r\n");
    pause();
  } else if (mode == "flood") {
    for (long i = 0;; ++i) {
      out("flood " + std::to_string(i) + "\r\n");
      usleep(10000);
    }
  } else if (mode == "burst") {
    raw_mode();
    std::string s;
    for (int i = 1; i <= arg; ++i)
      s += sgr(i % 16, i % 8) + "line " + std::to_string(i) + "\xdb" + sgr(7, 0) + "\r\n";
    out(s + "end");
  } else if (mode == "query") {
    query_cursor();
  } else if (mode == "sleep") {
    out("sleeping\r\n");
    char c;
    for (;;) {
      if (read(0, &c, 1) <= 0) pause();
    }
  } else {
    std::fprintf(stderr, "harness_demo: unknown mode \"%s\"\n", mode.c_str());
    return 2;
  }
  return 0;
}
