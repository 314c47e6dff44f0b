// The node lock: one byte of NODES.LCK in the game directory per node,
// write-locked (a POSIX record lock, so it holds between machines sharing
// the directory over a network file system too) by the process that runs a
// call on that node. Whoever starts a call on a node honours it: the kit
// takes it when a door starts, a host that hands out nodes tests it before
// it gives one. The kernel drops the lock when its process ends, however it
// ends, so a crashed door frees its node.
#pragma once

#include <sys/types.h>

#include <string>

namespace od {

inline constexpr const char* kNodeLockFile = "NODES.LCK";

class NodeLock {
 public:
  NodeLock() = default;
  ~NodeLock() { release(); }
  NodeLock(const NodeLock&) = delete;
  NodeLock& operator=(const NodeLock&) = delete;

  // Takes node's lock in dir without waiting. False, with error set, when
  // another process holds it or the lock file cannot be opened.
  bool take(const std::string& dir, int node, std::string& error);
  void release();
  bool held() const { return fd_ >= 0; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// The process that holds node's lock in dir, or 0 when the node is free (or
// there is no lock file, so no call runs there). A door may ask while it
// holds its own node's lock (the answer for its own node is itself); the
// lock stays held.
pid_t node_lock_holder(const std::string& dir, int node);

// The kit's own lock of the node its call runs on, held until the process
// ends; called once the node is known. A node held by another call ends the
// door before it shows anything.
void take_door_node_lock();

}  // namespace od
