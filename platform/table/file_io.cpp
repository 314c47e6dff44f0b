/*
 * Opens table files and does their reading, writing, sizing and renaming through File objects
 * shared within the process. open, make and create_new each enter the new File in a registry keyed
 * by device and inode, so open finds a file already in use even under another path. The registry
 * holds weak references: the callers own the File, and the last one to let go closes it. Failures
 * to open come back as null with a reason in why, while failed reads, writes and size queries on
 * an open File throw, apart from the quiet variants.
 */
#include "platform/table/file_io.h"

#include <time.h>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/table/d4.h"
#include "platform/table/flock_probe.h"
#include "platform/table/unreachable.h"

namespace xtable {

long FileCalls::pwrite(int fd, const void* buf, size_t n, uint64_t off) {
  return ::pwrite(fd, buf, n, static_cast<off_t>(off));
}
int FileCalls::fdatasync(int fd) { return ::fdatasync(fd); }
int FileCalls::rename(const char* from, const char* to) { return ::rename(from, to); }

namespace {

FileCalls system_calls;
// File's pwrite, fdatasync and rename go through this pointer; reads, truncation and stat calls go
// straight to the system.
FileCalls* calls_in_use = &system_calls;

// The one registry of open table files in this process. A child made by
// fork inherits the descriptors but none of the locks, so it starts a
// registry of its own and opens its own files.
std::map<std::pair<uint64_t, uint64_t>, std::weak_ptr<File>>& registry() {
  static std::map<std::pair<uint64_t, uint64_t>, std::weak_ptr<File>> files;
  static pid_t owner = ::getpid();
  // In a forked child owner still holds the parent's pid, so the first lookup there empties the
  // map. Clearing weak references closes no File.
  if (owner != ::getpid()) {
    owner = ::getpid();
    files.clear();
  }
  return files;
}

// Looks up by what the path leads to now, not by its spelling. Null means that the path cannot be
// examined, is not registered, or its last owner has let go.
std::shared_ptr<File> registered(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return nullptr;
  auto it = registry().find({st.st_dev, st.st_ino});
  if (it == registry().end()) return nullptr;
  return it->second.lock();
}

// "data/a.dbf" gives "data", "/a.dbf" gives "/" and "a.dbf" gives ".".
std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

void set_file_calls(FileCalls* calls) { calls_in_use = calls ? calls : &system_calls; }

// Returns whether the file ends up with the directory's owner and group. The mode is set either
// way, from the directory's without execute bits or write for others: 0775 gives 0664, 0750 gives
// 0640.
bool adopt_directory_owner(int fd, const std::string& path) {
  struct stat dir, now;
  if (::stat(directory_of(path).c_str(), &dir) != 0 || ::fstat(fd, &now) != 0) return false;
  bool owned = true;
  if (now.st_uid != dir.st_uid || now.st_gid != dir.st_gid) {
    // As the directory's owner or root: its owner and group. Anyone else
    // keeps being the owner, with the directory's group when a member.
    if (::fchown(fd, dir.st_uid, dir.st_gid) != 0) {
      owned = ::fchown(fd, static_cast<uid_t>(-1), dir.st_gid) == 0 && now.st_uid == dir.st_uid;
    }
  }
  ::fchmod(fd, dir.st_mode & 0664);
  return owned;
}

File::File(int fd, std::string path, bool writable, uint64_t dev, uint64_t ino)
    : fd_(fd), path_(std::move(path)), writable_(writable), dev_(dev), ino_(ino), flock_whole_file_(flock_is_whole_file_lock(fd, path_)),
      network_fs_(on_network_file_system(fd)), locks_bring_writes_(xtable::locks_bring_writes(fd)) {
  size_t slash = path_.rfind('/');
  name_ = slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

File::~File() {
  auto it = registry().find({dev_, ino_});
  // A live entry under this key belongs to a newer File for the same file and must stay. The entry
  // goes before the descriptor closes, since the inode number cannot pass to another file while
  // this one is held open.
  if (it != registry().end() && it->second.expired()) registry().erase(it);
  ::close(fd_);
}

std::shared_ptr<File> File::open(const std::string& path, std::string* why) {
  // The caller shares the File as it was first opened, with its path and its read-only state.
  if (auto f = registered(path)) return f;
  bool writable = true;
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  // Only a refusal of write access leads to a read-only try; a missing file fails at once. write
  // then throws on such a File, and write_quietly returns EBADF.
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    writable = false;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) {
    *why = std::strerror(errno);
    return nullptr;
  }
  struct stat st;
  // Asking the descriptor, not the path, ties the registry key to the file really opened, even if
  // the path is renamed meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *why = "not a regular file";
    ::close(fd);
    return nullptr;
  }
  std::shared_ptr<File> f(new File(fd, path, writable, st.st_dev, st.st_ino));
  registry()[{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}] = f;
  return f;
}

std::shared_ptr<File> File::make(const std::string& path, int flags, std::string* why) {
  // Opening with O_TRUNC would empty the file under those who hold it.
  if (registered(path)) {
    *why = "the file is open in this program";
    return nullptr;
  }
  // O_EXCL tells whether this call made the file. Only then does it take the directory's owner and
  // mode; an existing file keeps its own. The mode 0600 keeps a new file private until that is
  // done.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  bool made = fd >= 0;
  if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | flags);
  if (fd < 0) {
    *why = std::strerror(errno);
    return nullptr;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *why = ::fstat(fd, &st) != 0 ? std::strerror(errno) : "not a regular file";
    ::close(fd);
    return nullptr;
  }
  if (made) adopt_directory_owner(fd, path);
  std::shared_ptr<File> f(new File(fd, path, true, st.st_dev, st.st_ino));
  registry()[{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}] = f;
  return f;
}

std::shared_ptr<File> File::create(const std::string& path, std::string* why) { return make(path, O_TRUNC, why); }

// Fails when anything is at the path, even a symbolic link, so nothing is overwritten. Unlike
// make, it leaves the creating user's ownership and the mode 0600.
std::shared_ptr<File> File::create_new(const std::string& path, std::string* why) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *why = std::strerror(errno);
    return nullptr;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    *why = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  std::shared_ptr<File> f(new File(fd, path, true, st.st_dev, st.st_ino));
  registry()[{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}] = f;
  return f;
}

std::shared_ptr<File> File::open_or_create(const std::string& path, std::string* why) {
  if (auto f = registered(path)) return f;
  return make(path, 0, why);
}

bool File::is_open_here(const std::string& path) { return registered(path) != nullptr; }

namespace {

// What the file system says of the file now. A network file system's
// client answers fstat from what it last heard (a FUSE client for up to
// its attribute time-out, a second on GlusterFS), while another host may
// have appended since: there the file server is asked.
int stat_now(int fd, bool network, struct stat* st) {
  if (!network) return ::fstat(fd, st);
  struct statx sx {};
  if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &sx) != 0) return -1;
  *st = {};
  // Only the fields set here are filled. The device, owner and the rest stay zero on a network
  // file system, so users of stat_now must not rely on them.
  st->st_ino = ino_t(sx.stx_ino);
  st->st_size = off_t(sx.stx_size);
  st->st_mode = mode_t(sx.stx_mode);
  st->st_mtim = {time_t(sx.stx_mtime.tv_sec), long(sx.stx_mtime.tv_nsec)};
  st->st_ctim = {time_t(sx.stx_ctime.tv_sec), long(sx.stx_ctime.tv_nsec)};
  return 0;
}

}  // namespace

uint64_t File::size() const {
  struct stat st;
  if (stat_now(fd_, network_fs_, &st) != 0) fail_system(e4read, name_ + ": cannot read its size", errno);
  return static_cast<uint64_t>(st.st_size);
}

// Never asks the file server, so on a network file system the answer may lag behind another host's
// append; size() asks.
uint64_t File::size_seen() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) fail_system(e4read, name_ + ": cannot read its size", errno);
  return static_cast<uint64_t>(st.st_size);
}

namespace {

int64_t ns(const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

FileStamp stamp_of(const struct stat& st) {
  FileStamp s;
  s.ino = uint64_t(st.st_ino);
  s.size = uint64_t(st.st_size);
  s.mtime_ns = ns(st.st_mtim);
  s.ctime_ns = ns(st.st_ctim);
  return s;
}

}  // namespace

FileStamp File::stamp() const {
  struct stat st;
  if (stat_now(fd_, network_fs_, &st) != 0) return {};
  FileStamp s = stamp_of(st);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // A file changed within the last two seconds gives no valid stamp, since a further change could
  // fall on the same coarse timestamp and go unnoticed. Last changed at 10.0 s, it is not valid at
  // 11.5 s but is at 12.0 s.
  s.valid = std::max(s.mtime_ns, s.ctime_ns) + 2000000000LL <= ns(now);
  return s;
}

// Doubt counts as change: an invalid stamp or a failed query gives false. The ctime also shows a
// rewrite of equal size whose mtime was set back.
bool File::unchanged_since(const FileStamp& s) const {
  if (!s.valid) return false;
  struct stat st;
  if (stat_now(fd_, network_fs_, &st) != 0) return false;
  FileStamp now = stamp_of(st);
  return now.ino == s.ino && now.size == s.size && now.mtime_ns == s.mtime_ns && now.ctime_ns == s.ctime_ns;
}

// Goes on after short reads and signals until n bytes or the end of the file. Asked for 100 bytes
// at offset 950 of a 1000-byte file it returns 50, where read throws.
size_t File::read_some(uint64_t off, void* buf, size_t n) const {
  size_t done = 0;
  char* p = static_cast<char*>(buf);
  while (done < n) {
    ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(off + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      fail_system(e4read, name_ + ": read error", errno);
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

void File::read(uint64_t off, void* buf, size_t n) const {
  if (read_some(off, buf, n) != n)
    fail(e4read, name_ + ": file ends early (wanted " + std::to_string(n) + " bytes at offset " +
                     std::to_string(off) + ")");
}

void File::write(uint64_t off, const void* buf, size_t n) {
  if (!writable_) fail(e4write, name_ + ": the file is read-only");
  if (int err = write_quietly(off, buf, n)) fail_system(e4write, name_ + ": write error", err);
}

// Returns 0 or the errno instead of throwing. After an error the bytes already written stay in the
// file, so a failed write may have changed part of the range.
int File::write_quietly(uint64_t off, const void* buf, size_t n) {
  if (!writable_) return EBADF;
  size_t done = 0;
  const char* p = static_cast<const char*>(buf);
  while (done < n) {
    long r = calls_in_use->pwrite(fd_, p + done, n - done, off + done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(r);
  }
  return 0;
}

void File::truncate(uint64_t len) {
  if (::ftruncate(fd_, static_cast<off_t>(len)) != 0)
    fail_system(e4write, name_ + ": cannot set its length", errno);
}

// Does not throw, so the caller must look at the result to learn of a failure.
bool File::sync() { return calls_in_use->fdatasync(fd_) == 0; }

// False once the path is gone or leads to another file, as after a replacement by rename; the
// descriptor still reaches the old file.
bool File::still_at_path() const {
  struct stat st;
  return ::stat(path_.c_str(), &st) == 0 && uint64_t(st.st_dev) == dev_ && uint64_t(st.st_ino) == ino_;
}

// The registry needs no update, for a rename keeps device and inode. The stored path and name
// change only after success, and a file already at the target is replaced.
void File::rename_to(const std::string& path) {
  if (calls_in_use->rename(path_.c_str(), path.c_str()) != 0)
    fail(e4write, name_ + ": cannot move it to " + path + ": " + std::strerror(errno));
  path_ = path;
  size_t slash = path_.rfind('/');
  name_ = slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

std::string find_file_nocase(const std::string& dir, const std::string& name) {
  std::string d = dir.empty() ? "." : dir;
  std::string exact = (dir.empty() ? "" : dir + "/") + name;
  struct stat st;
  // An exact match wins and saves the directory scan. Otherwise the first name that differs only
  // in case is taken, in directory order, so which of several such names comes back is not fixed.
  if (::stat(exact.c_str(), &st) == 0) return exact;
  DIR* h = ::opendir(d.c_str());
  if (!h) return "";
  std::string found;
  while (struct dirent* e = ::readdir(h)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      found = (dir.empty() ? "" : dir + "/") + e->d_name;
      break;
    }
  }
  ::closedir(h);
  return found;
}

}  // namespace xtable
