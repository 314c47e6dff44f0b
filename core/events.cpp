/*
 * Keeps one routine per event and a short list of login steps, both filled at start-up and run
 * later by run_event and run_login_steps. A refused registration is reported through program_fault
 * and leaves what was stored before.
 */
#include "core/events.h"

#include <cstdio>

#include "share/fault.h"

namespace {
event_action events[EVENT_COUNT] = {};
constexpr int kLoginSteps = 8;
void (*login_steps[kLoginSteps])() = {};
int login_step_count = 0;
}  // namespace

void register_login_step(void (*step)()) {
  if (login_step_count == kLoginSteps) {
    program_fault("events: too many login steps");
    return;
  }
  login_steps[login_step_count++] = step;
}

void run_login_steps() {
  for (int i = 0; i < login_step_count; ++i) login_steps[i]();
}

void register_event(loop_event event, event_action action) {
  // The range tests come first, so an unknown number never indexes events.
  if (event < 0 || event >= EVENT_COUNT || events[event] != nullptr) {
    char line[64];
    std::snprintf(line, sizeof line, "events: event %d registered twice or unknown",
                  static_cast<int>(event));
    program_fault(line);
    return;
  }
  events[event] = action;
}

bool run_event(loop_event event) {
  if (event < 0 || event >= EVENT_COUNT || events[event] == nullptr) return false;
  return events[event]();
}
