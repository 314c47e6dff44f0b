// Files of the table store.
//
// A process opens each table file once: POSIX record locks belong to the
// process and the file, and closing any descriptor of a file drops every lock
// the process holds on it. File::open therefore hands out one shared object
// per file (found by device and inode), and the descriptor is closed only
// when the last user lets go. Reads and writes are positional and whole:
// a short read or a failed write throws a Fault naming the file.
//
// Files this store makes take their owner, group and permissions from the
// directory they are made in (without execute bits, and without others'
// write even where the directory grants it), whatever the umask and whoever
// runs the program: a root maintenance run in a directory owned by the BBS's
// user leaves files that user can still write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/table/status.h"

namespace xtable {

// The calls under every write, sync and rename of a table file. The store
// uses the system's; a test puts in one that fails on purpose
// (FailingFileCalls, platform/table/file_faults.h) to see what a failed
// write leaves behind. Each returns what the system call would, errno set
// on failure.
class FileCalls {
 public:
  virtual ~FileCalls() = default;
  virtual long pwrite(int fd, const void* buf, size_t n, uint64_t off);
  virtual int fdatasync(int fd);
  virtual int rename(const char* from, const char* to);
};
// The calls in use: the system's until a test sets others; nullptr puts the
// system's back. The caller keeps `calls` alive while it is set.
void set_file_calls(FileCalls* calls);

// What fstat tells of a file at one moment, to know later without reading
// it that no program has written it since: identity, size and times alike.
struct FileStamp {
  bool valid = false;
  uint64_t ino = 0, size = 0;
  int64_t mtime_ns = 0, ctime_ns = 0;
};

class File {
 public:
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing file, for writing when the file allows it (otherwise
  // read-only). Returns nullptr and sets *why on failure.
  static std::shared_ptr<File> open(const std::string& path, std::string* why);
  // Creates (or truncates) a file for writing.
  static std::shared_ptr<File> create(const std::string& path, std::string* why);
  // Makes a new file for writing; fails when anything (a file, a link) has
  // the name already. The file keeps the process's owner and mode 0600.
  static std::shared_ptr<File> create_new(const std::string& path, std::string* why);
  // Opens a file for writing, making it (empty) when it is missing.
  static std::shared_ptr<File> open_or_create(const std::string& path, std::string* why);
  // True when this process already has the file open.
  static bool is_open_here(const std::string& path);

  const std::string& path() const { return path_; }
  // The file's name without its directory, for messages.
  const std::string& name() const { return name_; }
  int fd() const { return fd_; }
  bool writable() const { return writable_; }
  // True where flock is a record lock of the whole file (NFS, SMB,
  // GlusterFS), found by flock_is_whole_file_lock.
  bool flock_whole_file() const { return flock_whole_file_; }
  // True on a file system other hosts may share (on_network_file_system).
  bool network_fs() const { return network_fs_; }
  // True where another host's write is read only under a lock
  // (locks_bring_writes).
  bool locks_bring_writes() const { return locks_bring_writes_; }

  // The file's size as the file system has it now (on a network file
  // system asked of the server: another host may have appended since this
  // host's client last looked).
  uint64_t size() const;
  // The size as this host's client last saw it: the same on a local file
  // system, on a network one possibly short of another host's last appends
  // (by up to the client's attribute time-out), without asking the server.
  uint64_t size_seen() const;
  // A stamp of the file as it is now; invalid while the file was written in
  // the last two seconds, since a write in the same tick of the file
  // system's clock leaves the times as they were.
  FileStamp stamp() const;
  // The file is as a valid stamp saw it.
  bool unchanged_since(const FileStamp& s) const;
  // Reads exactly n bytes at off; a short read throws Fault(e4read).
  void read(uint64_t off, void* buf, size_t n) const;
  // Reads up to n bytes; returns how many were there.
  size_t read_some(uint64_t off, void* buf, size_t n) const;
  void write(uint64_t off, const void* buf, size_t n);
  // The same write without the throw, for a thread that reports nothing
  // itself: 0, or the errno of the call that failed.
  int write_quietly(uint64_t off, const void* buf, size_t n);
  void truncate(uint64_t len);
  // fdatasync; false with errno set when the data may not be on the disk.
  bool sync();
  // True while `path` still names this file (a pack may have put a new
  // file in its place).
  bool still_at_path() const;
  // Moves the file to `path` (replacing what is there) and names it so.
  void rename_to(const std::string& path);

  // Lock bookkeeping for lock.cpp: how often this process holds each range,
  // and the share mode held (0 none, 1 shared, 2 exclusive).
  std::map<std::pair<uint64_t, uint64_t>, int>& lock_counts() { return locks_; }
  int& share_held() { return share_; }

 private:
  File(int fd, std::string path, bool writable, uint64_t dev, uint64_t ino);
  static std::shared_ptr<File> make(const std::string& path, int flags, std::string* why);
  int fd_;
  std::string path_;
  std::string name_;
  bool writable_;
  uint64_t dev_, ino_;
  bool flock_whole_file_ = false;
  bool network_fs_ = false;
  bool locks_bring_writes_ = false;
  int share_ = 0;
  std::map<std::pair<uint64_t, uint64_t>, int> locks_;
};

// Gives the file open at fd the owner and group of the directory that holds
// `path`, and that directory's permissions without execute bits or others'
// write. Returns false when the owner or group cannot be given (a user who
// is neither root nor the directory's owner in its group).
bool adopt_directory_owner(int fd, const std::string& path);

// Finds a file in dir whose name equals `name` without regard to case;
// returns the full path, or "" when there is none.
std::string find_file_nocase(const std::string& dir, const std::string& name);

}  // namespace xtable
