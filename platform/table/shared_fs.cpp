/*
 * Finds which mount holds a directory and reports mount options under which record locks or fresh
 * reads would not reach other hosts. The exported C function calls sharing_fault, which resolves
 * the directory to its real path, reads the mount table and, when a GlusterFS mount appears in it,
 * gathers client command lines from /proc. It passes these as plain text to sharing_fault_in,
 * which makes the judgement without touching the system. An empty string means no fault was found,
 * which also covers a path that cannot be resolved and file system types not tested for.
 */
#include "platform/table/shared_fs.h"

#include "platform/table/d4.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include <sstream>

namespace xtable {

namespace {

// The mount table escapes blanks and the like as \ooo.
std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // The three digits must all lie within the string; a backslash without three octal digits
    // after it is kept as it stands. For \040, v goes 0, 4, 32, which is a blank.
    if (s[i] == '\\' && i + 3 < s.size()) {
      int v = 0;
      bool octal = true;
      for (int k = 1; k <= 3 && octal; ++k) octal = s[i + k] >= '0' && s[i + k] <= '7';
      if (octal) {
        for (int k = 1; k <= 3; ++k) v = v * 8 + (s[i + k] - '0');
        out += char(v);
        i += 3;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// Compares whole comma-separated items, so an option that merely contains the wanted text does not
// match.
bool has_option(const std::string& options, const std::string& want) {
  std::stringstream in(options);
  std::string o;
  while (std::getline(in, o, ','))
    if (o == want) return true;
  return false;
}

// The character after the prefix must be a slash, so /mnt/ab is not under /mnt/a. The root is
// handled apart because its own slash already ends the prefix.
bool under(const std::string& dir, const std::string& mount_point) {
  if (mount_point == "/") return true;
  return dir.compare(0, mount_point.size(), mount_point) == 0 &&
         (dir.size() == mount_point.size() || dir[mount_point.size()] == '/');
}

struct Mount {
  std::string point, type, options;
};

// A file of /proc whole, "" where it cannot be read: a process that ends
// while it is read makes the read fail (ESRCH), which says nothing of the
// file system.
std::string proc_file(const std::string& path) {
  std::string out;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A read interrupted by a signal is tried again instead of being taken for the end of the
    // file.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, size_t(n));
  }
  ::close(fd);
  return out;
}

}  // namespace

std::string sharing_fault_in(const std::string& mountinfo, const std::string& real_dir,
                             const std::vector<std::string>& client_cmdlines) {
  Mount best;
  std::istringstream in(mountinfo);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string id, parent, dev, root, point, opts, word;
    if (!(f >> id >> parent >> dev >> root >> point >> opts)) continue;
    // The number of optional fields before the lone "-" varies, so they are skipped word by word
    // to reach the type.
    while (f >> word && word != "-") {
    }
    std::string type, source, super;
    f >> type >> source >> super;
    point = unescape(point);
    // The last mount of the deepest mount point is the one in force.
    if (under(real_dir, point) && point.size() >= best.point.size()) best = {point, type, opts + "," + super};
  }
  const std::string where = best.point + " (" + best.type + ")";
  if (best.type == "nfs" || best.type == "nfs4") {
    if (has_option(best.options, "nolock"))
      return where + " is mounted with nolock: record locks stay on this host; mount it without nolock (with the "
                     "lock manager, rpc.statd, running)";
    for (const char* o : {"local_lock=all", "local_lock=posix"})
      if (has_option(best.options, o))
        return where + " is mounted with " + o + ": record locks stay on this host; mount it with local_lock=none";
  }
  if ((best.type == "cifs" || best.type == "smb3") && has_option(best.options, "nobrl"))
    return where + " is mounted with nobrl: record locks stay on this host; mount it without nobrl";
  if (best.type == "fuse.glusterfs") {
    for (const std::string& cmd : client_cmdlines) {
      if (cmd.find("glusterfs") == std::string::npos) continue;
      size_t last = cmd.rfind(' ');
      // The client's last argument is compared with the mount point, so the options of another
      // volume's client are not judged here.
      if (last == std::string::npos || cmd.substr(last + 1) != best.point) continue;
      if (cmd.find("--direct-io-mode=enable") == std::string::npos &&
          cmd.find("--direct-io-mode=yes") == std::string::npos)
        return where + " is mounted without direct-io-mode=enable: another host's writes may be read late; "
                       "mount it with -o direct-io-mode=enable (see docs/hosts.md for the volume's settings)";
    }
  }
  return "";
}

std::string sharing_fault(const std::string& dir) {
  char real[PATH_MAX];
  if (!realpath(dir.c_str(), real)) return "";
  std::string mountinfo = proc_file("/proc/self/mountinfo");
  std::vector<std::string> clients;
  if (mountinfo.find("fuse.glusterfs") != std::string::npos) {
    // The FUSE client's command line holds its mount options.
    if (DIR* d = opendir("/proc")) {
      while (dirent* e = readdir(d)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::string cmd = proc_file(std::string("/proc/") + e->d_name + "/cmdline");
        if (cmd.find("glusterfs") == std::string::npos) continue;
        // Arguments in cmdline end in NUL bytes; these become blanks and the trailing ones are
        // dropped, so that the text after the last blank is the last argument.
        for (char& ch : cmd)
          if (ch == '\0') ch = ' ';
        while (!cmd.empty() && cmd.back() == ' ') cmd.pop_back();
        clients.push_back(cmd);
      }
      closedir(d);
    }
  }
  return sharing_fault_in(mountinfo, real, clients);
}

}  // namespace xtable

const char* d4sharing_fault(const char* dir) {
  // The returned pointer stays good until the same thread calls this again; other threads have a
  // string of their own.
  static thread_local std::string fault;
  fault = xtable::sharing_fault(dir ? dir : ".");
  return fault.c_str();
}
