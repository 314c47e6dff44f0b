// Whether the file system holding a directory can share tables with other
// hosts: read from the kernel's mount table, a network file system mounted
// so that record locks stay on this host (NFS's nolock and local_lock, SMB's
// nobrl) or that reads another host's writes late (GlusterFS without
// direct-io-mode=enable) would let two hosts write one record or read old
// index pages. Nothing is said of a file system this cannot judge.
#pragma once

#include <string>
#include <vector>

namespace xtable {

// "" when nothing is known to be wrong, else what is wrong and the mount
// option that mends it.
std::string sharing_fault(const std::string& dir);

// The same from a mount table's text (/proc/self/mountinfo) and the
// command lines of the FUSE client programs, for a directory's real path.
std::string sharing_fault_in(const std::string& mountinfo, const std::string& real_dir,
                             const std::vector<std::string>& client_cmdlines);

}  // namespace xtable
