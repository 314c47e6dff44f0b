#include "app/wait_report.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "platform/door/od.h"

namespace {

int keywait_fd = -1;

// Where a descriptor leads: the terminal device itself (a descriptor opened
// on /dev/tty names the terminal behind it), or the file's inode.
int describe(int fd, char* out, std::size_t size) {
  if (fd < 0) return std::snprintf(out, size, " -");
  unsigned int device = 0;
  if (isatty(fd) && ioctl(fd, TIOCGDEV, &device) == 0)
    return std::snprintf(out, size, " tty:%u:%u", (device & 0xfff00) >> 8, (device & 0xff) | ((device >> 12) & 0xfff00));
  struct stat st {};
  if (fstat(fd, &st) != 0) return std::snprintf(out, size, " -");
  return std::snprintf(out, size, " ino:%llu:%llu", static_cast<unsigned long long>(st.st_dev),
                       static_cast<unsigned long long>(st.st_ino));
}

// The name of each line's descriptor, asked once: a call's descriptors stay
// where they lead, and a report comes at every key wait.
struct Described {
  int fd = -2;
  char text[64] = {};
};
Described described[3];

const char* name_of(Described& d, int fd) {
  if (d.fd != fd) {
    describe(fd, d.text, sizeof d.text);
    d.fd = fd;
  }
  return d.text;
}

void report_wait(const od_wait_report& report) {
  char line[512];
  int n = std::snprintf(line, sizeof line, "%s", report.kind == OD_WAIT_KEY ? "key" : "pause");
  int which = 0;
  for (const od_line_tally* t : {&report.remote, &report.console, &report.errors}) {
    n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%s", name_of(described[which++], t->out_fd));
    n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "=%llu/%llu", t->sent, t->received);
  }
  line[n++] = '\n';
  // Never held up by a reader that has gone or fallen behind.
  const ssize_t ignored = write(keywait_fd, line, static_cast<std::size_t>(n));
  (void)ignored;
}

}  // namespace

void report_waits_from_environment() {
  const char* named = std::getenv("XYBOR_KEYWAIT_FD");
  if (named == nullptr) return;
  char* end = nullptr;
  const long fd = std::strtol(named, &end, 10);
  const bool usable = end != named && *end == '\0' && fd >= 3 && fd <= 1 << 20 && fcntl(static_cast<int>(fd), F_GETFD) >= 0;
  unsetenv("XYBOR_KEYWAIT_FD");
  if (!usable) return;
  keywait_fd = static_cast<int>(fd);
  fcntl(keywait_fd, F_SETFD, FD_CLOEXEC);
  fcntl(keywait_fd, F_SETFL, fcntl(keywait_fd, F_GETFL) | O_NONBLOCK);
  od_observe_waits(report_wait);
}

