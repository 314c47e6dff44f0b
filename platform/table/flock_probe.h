// Whether flock is a lock of its own on the file system holding a file, or
// the kernel's stand-in for it: on NFS, SMB and some FUSE file systems
// (GlusterFS among them) flock becomes a POSIX lock of the whole file,
// which collides with every record lock, the process's own included.
#pragma once

#include <string>

namespace xtable {

// True when flock on files in the directory of `path` is a whole-file
// record lock. Found by trying it once per file system and process: a
// scratch file in that directory gets a record lock, then a shared flock
// without waiting; the flock is refused only where it is a record lock.
// Where no scratch file can be made there (a read-only directory), every
// network file system (on_network_file_system) is taken as emulating.
bool flock_is_whole_file_lock(int fd, const std::string& path);

// True for a file system that other hosts may share (NFS, SMB, FUSE, Ceph,
// 9P, AFS, OCFS2, GFS2, Lustre): there a page mapped into memory need not
// follow what other hosts write, so the store reads and writes such files
// instead of mapping them.
bool on_network_file_system(int fd);

// True for a network file system whose client keeps a file's pages and
// brings them up to date with what other hosts wrote when a record lock is
// taken (NFS, SMB and the others of on_network_file_system): there a read
// of another program's record sees its last write only under a lock. Not
// on a local file system, and not on FUSE, whose locks never touch the
// pages kept: there reads see other hosts' writes only where the client
// reads through to the server at every read (GlusterFS mounted with
// direct-io-mode=enable, which shared_fs.h asks for), lock or none.
bool locks_bring_writes(int fd);

}  // namespace xtable
