/*
 * Both kinds of fault end in program_fault, which logs before it may abort.
 */
#include "share/fault.h"

#include <cstdio>
#include <cstdlib>

#include "platform/door/od.h"

namespace {
bool faults_abort = false;
}  // namespace

void set_faults_abort(bool abort_on_fault) { faults_abort = abort_on_fault; }

void program_fault(const char* line) {
  od_log_write(line);
  if (faults_abort) {
    std::fprintf(stderr, "xybor: %s\n", line);
    std::abort();
  }
}

void unknown_operation(const char* entry, int operation) {
  char line[96];
  // snprintf cuts the text to fit line if entry is long.
  std::snprintf(line, sizeof line, "%s: unknown operation %d", entry, operation);
  program_fault(line);
}
