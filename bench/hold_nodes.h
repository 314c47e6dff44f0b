// Other nodes "on line" for a benchmark: a child process holds their node
// locks in the game directory's NODES.LCK until the benchmark ends
// (header-only).
#pragma once

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/door/nodelock.h"

namespace bench {

// False when the locks could not be taken.
inline bool hold_nodes(const std::string& dir, const std::vector<int>& nodes) {
  int ready[2];
  if (pipe(ready) != 0) return false;
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    close(ready[0]);
    std::vector<std::unique_ptr<od::NodeLock>> held;
    std::string error;
    for (int node : nodes) {
      held.push_back(std::make_unique<od::NodeLock>());
      if (!held.back()->take(dir, node, error)) _exit(1);
    }
    if (write(ready[1], "!", 1) != 1) _exit(1);
    // Ends with its parent: the parent's death closes nothing of ours, so
    // watch for the new parent.
    const pid_t parent = getppid();
    while (getppid() == parent) usleep(100000);
    _exit(0);
  }
  close(ready[1]);
  char c = 0;
  const bool ok = read(ready[0], &c, 1) == 1;
  close(ready[0]);
  return ok;
}

}  // namespace bench
