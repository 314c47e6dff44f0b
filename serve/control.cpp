/*
 * Carries out one sysop command against a running server. control_main checks the arguments, turns
 * them into one request line, enters the game directory, connects to the socket that
 * control_socket_name names and reads the first line of the answer. After an OK, relay joins the
 * terminal and the socket for chat, while the other commands copy the rest to standard output
 * until the server closes. The exit code is 0 when done, 1 after a failure and 2 for bad usage.
 */
#include "serve/control.h"

#include <poll.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace serve {

namespace {

constexpr char kLeaveKey = 0x1d;  // Ctrl-]: the sysop leaves the chat's view

// write may take only part of the data, so the loop goes on from where it stopped. An interruption
// by a signal is retried; any other error ends it with false.
bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int usage(const char* command) {
  std::fprintf(stderr,
               "usage: xybor who [-C GAMEDIR]\n"
               "       xybor kick [-C GAMEDIR] NODE\n"
               "       xybor say [-C GAMEDIR] TEXT...\n"
               "       xybor chat [-C GAMEDIR] NODE\n"
               "(%s: the game directory is the current one unless -C names it)\n",
               command);
  return 2;
}

// Digits only and at most three of them, so 0 to 999 pass; whether such a node exists is not
// checked here.
bool node_number(const char* text) {
  if (!*text) return false;
  for (const char* p = text; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  return std::strlen(text) <= 3;
}

// The sysop's terminal carries the node's console until either side closes
// or the sysop types Ctrl-].
void relay(int sock) {
  termios saved{};
  bool raw = tcgetattr(0, &saved) == 0;
  if (raw) {
    termios t = saved;
    // Raw mode sends keys such as Ctrl-C to the node as bytes instead of raising signals here. The
    // saved settings go back on after the loop, so leave the loop by break, not by return.
    cfmakeraw(&t);
    tcsetattr(0, TCSANOW, &t);
  }
  char buf[16384];
  for (;;) {
    pollfd fds[2] = {{0, POLLIN, 0}, {sock, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // A hang-up or an error counts as readable too, so that the read meets the end and stops the
    // loop.
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = read(sock, buf, sizeof buf);
      if (n <= 0 || !write_all(1, buf, static_cast<size_t>(n))) break;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = read(0, buf, sizeof buf);
      if (n <= 0) break;
      const char* leave = static_cast<const char*>(std::memchr(buf, kLeaveKey, static_cast<size_t>(n)));
      // Keys typed before Ctrl-] in the same read still go out and those after it are dropped: of
      // a, b, Ctrl-], c only a and b are sent.
      size_t keep = leave ? static_cast<size_t>(leave - buf) : static_cast<size_t>(n);
      if (keep > 0 && !write_all(sock, buf, keep)) break;
      if (leave) break;
    }
  }
  if (raw) tcsetattr(0, TCSANOW, &saved);
  // The console may have left a scrolling region or colours set on the sysop's terminal; this
  // resets both.
  const char bye[] = "\x1b[r\x1b[0m\r\n";
  write_all(1, bye, sizeof bye - 1);
}

}  // namespace

std::string control_socket_name() {
  char host[256] = "";
  if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  std::string name;
  // At most 40 characters of the host name are kept, so the file name is at most 6 + 40 + 4 = 50
  // long and fits a Unix socket address. The host bbs.one gives SERVE.bbs_one.CTL.
  for (const char* p = host; *p && name.size() < 40; ++p)
    name += ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '-') ? *p : '_';
  return name.empty() ? "SERVE.CTL" : "SERVE." + name + ".CTL";
}

std::string say_text(const std::string& text) {
  std::string out;
  // Each byte outside printable ASCII becomes a blank, so a two-byte UTF-8 letter turns into two.
  // A newline does as well, which keeps the text from ending the request line early.
  for (char c : text) {
    if (out.size() >= kSayMax) break;
    out += (c >= ' ' && c < 127) ? c : ' ';
  }
  size_t end = out.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : out.substr(0, end + 1);
}

bool is_control_command(const char* word) {
  for (const char* c : {"who", "kick", "say", "chat"})
    if (strcasecmp(word, c) == 0) return true;
  return false;
}

int control_main(int argc, char** argv) {
  // argv[0] is the command word here, not the program's name. Lower case lets WHO match below,
  // since is_control_command accepts either case.
  std::string command = argv[0];
  for (char& c : command) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  const std::string label = "xybor " + command;
  int at = 1;
  std::string dir;
  if (at + 1 < argc && std::strcmp(argv[at], "-C") == 0) {
    dir = argv[at + 1];
    at += 2;
  }
  std::string request = command;
  if (command == "who") {
    if (at != argc) return usage(label.c_str());
  } else if (command == "kick" || command == "chat") {
    if (at + 1 != argc || !node_number(argv[at])) return usage(label.c_str());
    request += std::string(" ") + argv[at];
    if (command == "chat") {
      if (!isatty(0) || !isatty(1)) {
        std::fprintf(stderr, "%s: the chat needs the sysop's terminal on standard input and output\n", label.c_str());
        return 1;
      }
      winsize ws{};
      int cols = 80, rows = 25;
      if (ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        cols = ws.ws_col;
        rows = ws.ws_row;
      }
      request += " " + std::to_string(cols) + " " + std::to_string(rows);
    }
  } else {
    std::string text;
    for (int i = at; i < argc; ++i) text += (text.empty() ? "" : " ") + std::string(argv[i]);
    if (say_text(text).empty()) return usage(label.c_str());
    request += " " + say_text(text);
  }
  // The socket's name is relative, so the directory must be entered before connect.
  if (!dir.empty() && chdir(dir.c_str()) != 0) {
    std::fprintf(stderr, "%s: cannot enter the game directory %s: %s\n", label.c_str(), dir.c_str(),
                 std::strerror(errno));
    return 1;
  }
  int sock = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  const std::string path = control_socket_name();
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
  if (sock < 0 || connect(sock, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    // Kept at once, as getcwd below may change errno.
    int e = errno;
    char here[4096];
    std::fprintf(stderr, "%s: no `xybor serve` answers in %s (%s: %s)\n", label.c_str(),
                 getcwd(here, sizeof here) ? here : ".", path.c_str(), std::strerror(e));
    if (sock >= 0) close(sock);
    return 1;
  }
  request += "\n";
  if (!write_all(sock, request.data(), request.size())) {
    std::fprintf(stderr, "%s: the server closed the control socket\n", label.c_str());
    close(sock);
    return 1;
  }
  // The answer's first line, then (chat) the console or (the others) the rest.
  std::string answer;
  // Read one byte at a time so that nothing after the newline is swallowed: those bytes belong to
  // relay or to the copying loop below.
  char c;
  while (answer.size() < 4096 && read(sock, &c, 1) == 1 && c != '\n') answer += c;
  if (answer.rfind("OK", 0) != 0) {
    std::fprintf(stderr, "%s: %s\n", label.c_str(),
                 answer.rfind("ERROR ", 0) == 0 ? answer.c_str() + 6 : "the server gave no answer");
    close(sock);
    return 1;
  }
  if (answer.size() > 3) std::fprintf(command == "chat" ? stderr : stdout, "%s\n", answer.c_str() + 3);
  if (command == "chat") {
    relay(sock);
  } else {
    char buf[16384];
    for (ssize_t n; (n = read(sock, buf, sizeof buf)) > 0;) write_all(1, buf, static_cast<size_t>(n));
  }
  close(sock);
  return 0;
}

}  // namespace serve
