/*
 * Keeps one routine for each meeting call, so that the zone can start work in areas above it
 * without including them.
 */
#include "zone/meeting.h"

#include <cstdio>

#include "share/fault.h"

namespace {
void (*calls[MEETING_CALL_COUNT])() = {};

void meeting_fault(meeting_call call, const char* what) {
  char line[80];
  std::snprintf(line, sizeof line, "meeting: call %d %s", static_cast<int>(call), what);
  program_fault(line);
}
}  // namespace

void register_meeting_call(meeting_call call, void (*run)()) {
  // The range is tested before the row is read, and a null row means it is still free.
  if (call < 0 || call >= MEETING_CALL_COUNT || calls[call] != nullptr || run == nullptr) {
    meeting_fault(call, "registered twice or unknown");
    return;
  }
  calls[call] = run;
}

void run_meeting_call(meeting_call call) {
  if (call < 0 || call >= MEETING_CALL_COUNT || calls[call] == nullptr) {
    meeting_fault(call, "registered by no area");
    return;
  }
  calls[call]();
}
