// The door log. Nodes share the file: each line is one write on a file
// opened for appending, so lines of two nodes never tear. A log that cannot
// be written is said once a run, on the sysop's console and standard error,
// naming the file and the setting; the door goes on without it.
#include "platform/door/log.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "platform/door/kit.h"
#include "platform/door/od.h"

extern char* program_invocation_short_name;

namespace od {

std::string log_safe(std::string_view text, size_t max) {
  std::string out;
  size_t used = 0;
  for (; used < text.size() && out.size() < max; ++used) {
    unsigned char c = static_cast<unsigned char>(text[used]);
    if (c < 0x20 || c == 0x7F) {
      out += '^';
      out += static_cast<char>(c == 0x7F ? '?' : c + '@');
    } else {
      out += static_cast<char>(c);
    }
  }
  if (used < text.size()) out += " ... (" + std::to_string(text.size() - used) + " more bytes)";
  return out;
}

const char* program_label() {
  return od_control.prog_name[0] ? od_control.prog_name : program_invocation_short_name;
}

namespace {

std::string log_path() {
  const Config& c = kit().config;
  std::string path = c.log_file;
  if (!path.empty() && path[0] != '/' && !c.door_dir.empty()) path = c.door_dir + "/" + path;
  return path;
}

void tell_unusable_log(const std::string& path, int error) {
  static bool told = false;
  if (told) return;
  told = true;
  std::string where = od_control.config_reader && od_control.config_file ? od_control.config_file : "the configuration";
  say(std::string(program_label()) + ": the door log " + path + " cannot be written (" + std::strerror(error) +
      "); nothing is logged this call. Check LogFileName (and DoorDir) in " + where + ".");
}

// A log this run makes takes the owner, group and permissions (without
// execute bits or others' write) of the directory it is made in, so that a
// root run from cron in the BBS user's directory leaves a log the user's
// nodes can still write.
int open_log(const std::string& path) {
  const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY;
  int fd = open(path.c_str(), flags | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return errno == EEXIST ? open(path.c_str(), flags) : -1;
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) {
    if (fchown(fd, st.st_uid, st.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
      // Neither root nor a member of the directory's group: the log stays ours.
    }
    fchmod(fd, st.st_mode & 0664);
  }
  return fd;
}

}  // namespace

void log_line(const std::string& text) {
  load_settings();
  Kit& k = kit();
  if (!k.config.log_enabled) return;
  const std::string path = log_path();
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
  std::string line = std::string(stamp) + "  " + log_safe(program_label(), 40) + "  node " +
                     std::to_string(od_control.node) + "  " + log_safe(text) + "\n";
  int fd = open_log(path);
  if (fd < 0) {
    tell_unusable_log(path, errno);
    return;
  }
  ssize_t written = write(fd, line.data(), line.size());
  int error = errno;
  close(fd);
  if (written < 0) tell_unusable_log(path, error);
}

}  // namespace od

void od_log_write(const char* text) {
  if (text) od::log_line(text);
}

void od_log_notice(const char* text) {
  if (!text) return;
  od::say(od::log_safe(text));
  od::log_line(text);
}
