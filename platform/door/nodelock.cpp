#include "platform/door/nodelock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/door/kit.h"
#include "platform/door/od.h"

namespace od {

namespace {

std::string lock_path(const std::string& dir) {
  return (dir.empty() ? std::string(".") : dir) + "/" + kNodeLockFile;
}

struct flock node_range(int node, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = node;
  fl.l_len = 1;
  return fl;
}

}  // namespace

bool NodeLock::take(const std::string& dir, int node, std::string& error) {
  release();
  std::string path = lock_path(dir);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  struct flock fl = node_range(node, F_WRLCK);
  if (fcntl(fd, F_SETLK, &fl) != 0) {
    int e = errno;
    close(fd);
    if (e == EACCES || e == EAGAIN) {
      pid_t holder = node_lock_holder(dir, node);
      error = "node " + std::to_string(node) + " is in use by another call on this game directory (" + path +
              (holder > 0 ? ", process " + std::to_string(holder) : std::string()) + ")";
    } else {
      error = "cannot lock node " + std::to_string(node) + " in " + path + ": " + std::strerror(e);
    }
    return false;
  }
  fd_ = fd;
  return true;
}

void NodeLock::release() {
  if (fd_ < 0) return;
  close(fd_);  // closing the file drops this process's locks on it
  fd_ = -1;
}

namespace {

// The door's own node lock, for the whole run.
NodeLock door_lock;
int door_node = 0;

// The descriptor of the door's lock when `path` is the file it locks. The
// answer for the path asked last is kept: the lock file stays in place for
// the run.
int door_lock_fd(const std::string& path) {
  static std::string asked;
  static bool same = false;
  if (!door_lock.held()) return -1;
  if (path != asked) {
    struct stat held {}, named {};
    same = fstat(door_lock.fd(), &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
    asked = same ? path : std::string();
  }
  return same ? door_lock.fd() : -1;
}

}  // namespace

pid_t node_lock_holder(const std::string& dir, int node) {
  const std::string path = lock_path(dir);
  // A process's record locks on a file all go when it closes any descriptor
  // of that file: the door asks through the descriptor of its own lock.
  int fd = door_lock_fd(path);
  if (fd >= 0 && node == door_node) return getpid();
  const bool own = fd >= 0;
  if (!own) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct flock fl = node_range(node, F_WRLCK);
  pid_t holder = 0;
  if (fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK) holder = fl.l_pid > 0 ? fl.l_pid : 1;
  if (!own) close(fd);
  return holder;
}

void take_door_node_lock() {
  if (od_control.node <= 0 || door_lock.held()) return;
  std::string error;
  if (!door_lock.take(".", od_control.node, error)) fatal(std::string(program_label()) + ": " + error);
  door_node = od_control.node;
}

}  // namespace od
