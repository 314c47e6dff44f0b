/*
 * Builds and fills the small agents table through the d4 calls, and runs a function in a forked
 * child for its exit status.
 */
#include "tests/table/fixture.h"

#include <sys/wait.h>
#include <unistd.h>

namespace tabletest {

DATA4* AgentTable::create(CODE4* code, const std::string& path, bool with_memo, bool score_descending) {
  // Without a memo the fourth name is null, like the terminator's, so the list ends at ZONE.
  FIELD4INFO fields[] = {{"NAME", 'C', 12, 0}, {"SCORE", 'N', 8, 0}, {"ZONE", 'N', 3, 0},
                         {with_memo ? "NOTE" : nullptr, 'M', 10, 0}, {nullptr, 0, 0, 0}};
  TAG4INFO tags[] = {{"NAME", "NAME", nullptr, 0, 0},
                     {"SCORE", "SCORE", nullptr, 0, score_descending ? 1 : 0},
                     {"ZONE", "ZONE", nullptr, 0, 0},
                     {nullptr, nullptr, nullptr, 0, 0}};
  return d4create(code, path.c_str(), fields, tags);
}

void AgentTable::append(DATA4* d, const std::string& name, long score, long zone, const char* note) {
  d4append_start(d, 0);
  d4blank(d);
  f4assign(d4field(d, "NAME"), name.c_str());
  f4assign_long(d4field(d, "SCORE"), score);
  f4assign_long(d4field(d, "ZONE"), zone);
  // A table created without a memo has no NOTE field, so its callers leave note null.
  if (note) f4memo_assign(d4field(d, "NOTE"), note);
  d4append(d);
}

int in_child(const std::function<int()>& fn) {
  pid_t pid = ::fork();
  // _exit skips the exit handlers and stdio buffers inherited from the parent. Only the low 8 bits
  // survive: 256 arrives as 0.
  if (pid == 0) ::_exit(fn());
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tabletest
