/*
 * Answers, for an open descriptor, how locks behave on the file system beneath it, partly from the
 * type fstatfs reports and partly by experiment. The experiment runs once per device and its
 * answer is kept for the life of the process. The type table stands in for it when no scratch file
 * can be made or fstat fails, and a failing fstatfs counts as a network file system.
 */
#include "platform/table/flock_probe.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace xtable {

namespace {

std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// -1 when no scratch file could be made, else 1 (emulated) or 0.
int probe_directory(const std::string& dir) {
  // A separate file is needed because closing the probe's descriptor on a table file would drop
  // the record locks this process holds there.
  std::string scratch = dir + "/.xbase-lockprobe." + std::to_string(::getpid());
  int fd = ::open(scratch.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 && errno == EEXIST) {
    // left by a killed process of the same number: ours now
    ::unlink(scratch.c_str());
    fd = ::open(scratch.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  }
  if (fd < 0) return -1;
  // Only a granted flock clears this, so a file system that refuses the record lock itself also
  // counts as emulating.
  int result = 1;
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0x7FFFFFFE;
  fl.l_len = 1;
  if (::fcntl(fd, F_SETLK, &fl) == 0) {
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
      result = 0;
      ::flock(fd, LOCK_UN);
    }
    fl.l_type = F_UNLCK;
    ::fcntl(fd, F_SETLK, &fl);
  }
  ::close(fd);
  ::unlink(scratch.c_str());
  return result;
}

}  // namespace

bool on_network_file_system(int fd) {
  struct statfs sf;
  if (::fstatfs(fd, &sf) != 0) return true;  // unknown: the safe way
  switch (static_cast<unsigned long>(sf.f_type)) {
    case 0x6969ul:      // NFS
    case 0x517Bul:      // SMB
    case 0xFF534D42ul:  // CIFS
    case 0xFE534D42ul:  // SMB2
    case 0x65735546ul:  // FUSE (GlusterFS among them)
    case 0x00C36400ul:  // Ceph
    case 0x01021997ul:  // 9P
    case 0x5346414Ful:  // AFS
    case 0x7461636Ful:  // OCFS2
    case 0x01161970ul:  // GFS2
    case 0x0BD00BD0ul:  // Lustre
      return true;
    default:
      return false;
  }
}

bool locks_bring_writes(int fd) {
  struct statfs sf;
  if (::fstatfs(fd, &sf) != 0) return true;
  return static_cast<unsigned long>(sf.f_type) != 0x65735546ul && on_network_file_system(fd);
}

bool flock_is_whole_file_lock(int fd, const std::string& path) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return on_network_file_system(fd);
  static std::mutex guard;
  static std::map<dev_t, bool> known;
  // Held through the probe as well: the scratch name depends only on directory and process number,
  // so two threads probing at once could unlink each other's file.
  std::lock_guard<std::mutex> hold(guard);
  auto it = known.find(st.st_dev);
  if (it != known.end()) return it->second;
  int probed = probe_directory(directory_of(path));
  bool emulated = probed < 0 ? on_network_file_system(fd) : probed == 1;
  known[st.st_dev] = emulated;
  return emulated;
}

}  // namespace xtable
