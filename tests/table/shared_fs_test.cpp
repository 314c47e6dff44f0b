// The mount table says whether a network file system can share tables
// between hosts: the mount options that keep record locks on one host, and
// a GlusterFS client that reads other hosts' writes late.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/table/shared_fs.h"

namespace {

// Builds mount tables as text and asks sharing_fault_in whether the mount holding a given
// directory can be shared between hosts. line() makes one entry from a mount point, a file system
// type and its super options, and the table of cases joins such entries to a local root mount. A
// last test asks sharing_fault about the real machine.
std::string line(const std::string& point, const std::string& type, const std::string& super) {
  return "36 25 0:45 / " + point + " rw,relatime shared:1 - " + type + " server:/export " + super + "\n";
}

TEST(SharedFileSystem, MountsThatKeepLocksOnOneHostOrReadLateAreNamed) {
  const std::string base = "22 1 8:1 / / rw,relatime - ext4 /dev/vda rw\n";
  // The two client command lines differ only in --direct-io-mode=enable. Both GlusterFS cases use
  // the same mount entry, so the command line alone decides the answer.
  const std::vector<std::string> direct{"/usr/sbin/glusterfs --direct-io-mode=enable --volfile-server=fs --volfile-id=/xybor /srv/xybor"};
  const std::vector<std::string> cached{"/usr/sbin/glusterfs --volfile-server=fs --volfile-id=/xybor /srv/xybor"};
  struct Case {
    const char* what;
    std::string mounts;
    std::vector<std::string> clients;
    std::string fault;  // a part of the answer, "" for none
  } cases[] = {
      {"a local disk", base, {}, ""},
      {"NFS with locks", base + line("/srv/xybor", "nfs4", "rw,vers=4.2,local_lock=none"), {}, ""},
      {"NFS nolock", base + line("/srv/xybor", "nfs", "rw,vers=3,nolock"), {}, "mounted with nolock"},
      {"NFS local_lock=all", base + line("/srv/xybor", "nfs4", "rw,local_lock=all"), {}, "local_lock=none"},
      {"NFS local_lock=posix", base + line("/srv/xybor", "nfs", "rw,local_lock=posix"), {}, "local_lock=posix"},
      {"SMB nobrl", base + line("/srv/xybor", "cifs", "rw,nobrl,cache=strict"), {}, "without nobrl"},
      {"SMB with locks", base + line("/srv/xybor", "cifs", "rw,cache=none"), {}, ""},
      {"GlusterFS direct", base + line("/srv/xybor", "fuse.glusterfs", "rw,allow_other"), direct, ""},
      {"GlusterFS cached", base + line("/srv/xybor", "fuse.glusterfs", "rw,allow_other"), cached,
       "direct-io-mode=enable"},
      {"another mount's nolock", base + line("/srv/other", "nfs", "rw,nolock"), {}, ""},
      {"a deeper local mount", base + line("/srv", "nfs", "rw,nolock") + "40 36 8:2 / /srv/xybor rw - ext4 /dev/vdb rw\n",
       {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The path lies below the mount point, so the answer must come from the deepest mount
    // containing it: nolock on /srv doesn't count once /srv/xybor is a local disk.
    std::string fault = xtable::sharing_fault_in(c.mounts, "/srv/xybor/game", c.clients);
    // Every string contains "", so a search would pass on any answer; the cases without a fault
    // need equality.
    if (c.fault.empty())
      EXPECT_EQ(fault, "");
    else
      EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
  }
}

TEST(SharedFileSystem, ThisMachinesOwnDirectoryIsFine) {
  EXPECT_EQ(xtable::sharing_fault("."), "");
}

}  // namespace
