// The rows through which a lower floor calls an area above it: each one run
// before any area registered it is a program fault that names it, and the
// wiring fills every one (a second registration after register_areas() is
// the fault of a row already taken).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/areas.h"
#include "center/romance.h"
#include "center/store.h"
#include "share/fault.h"
#include "tests/fixture/temp_dir.h"
#include "zone/meeting.h"
#include "zone/stranger.h"

namespace {

void nothing() {}
int no_card(const char*, const char*) { return 0; }

struct upward_row {
  const char* name;
  std::function<void()> run;       // what the lower floor does with the row
  std::function<void()> register_again;
  const char* unregistered;        // the fault of a run with no row
  const char* twice;               // the fault of a second registration
};

const std::vector<upward_row>& rows() {
  static const std::vector<upward_row> table = {
      {"the meeting's challenge", [] { run_meeting_call(MEETING_CHALLENGE); },
       [] { register_meeting_call(MEETING_CHALLENGE, nothing); }, "meeting: call 0 registered by no area",
       "meeting: call 0 registered twice"},
      {"the bioscan's equipment", [] { run_meeting_call(MEETING_EQUIPMENT); },
       [] { register_meeting_call(MEETING_EQUIPMENT, nothing); }, "meeting: call 1 registered by no area",
       "meeting: call 1 registered twice"},
      {"the bioscan's keys", [] { run_meeting_call(MEETING_KEYS); },
       [] { register_meeting_call(MEETING_KEYS, nothing); }, "meeting: call 2 registered by no area",
       "meeting: call 2 registered twice"},
      {"the stranger's lab offer", [] { stranger_lab(); }, [] { register_stranger_lab(nothing); },
       "stranger: the lab offer registered by no area", "stranger: the lab offer registered twice"},
      {"the romance shop's card", [] { send_card("Ab", "text"); }, [] { register_card_writer(no_card); },
       "romance: the card writer registered by no area", "romance: the card writer registered twice"},
      {"the lab's zone pack counts", [] { lab_display(); }, [] { register_lab_display(nothing); },
       "store: the lab display registered by no area", "store: the lab display registered twice"},
  };
  return table;
}

// Each statement runs in a child of its own (a death test), so this
// process never registers a row and the order of the tests does not matter.
TEST(UpwardRows, EachRunWithNoRowIsAFaultNamingIt) {
  fixture::TempDir dir("rows");
  fixture::WorkIn in(dir.path());
  set_faults_abort(true);
  for (const upward_row& row : rows()) EXPECT_DEATH(row.run(), row.unregistered) << row.name;
  set_faults_abort(false);
}

TEST(UpwardRows, TheWiringFillsEveryRow) {
  fixture::TempDir dir("rows");
  fixture::WorkIn in(dir.path());
  set_faults_abort(true);
  for (const upward_row& row : rows()) {
    EXPECT_DEATH(
        {
          register_areas();
          row.register_again();
        },
        row.twice)
        << row.name;
  }
  set_faults_abort(false);
}

TEST(UpwardRows, AnEmptyRowIsRefused) {
  fixture::TempDir dir("rows");
  fixture::WorkIn in(dir.path());
  set_faults_abort(true);
  EXPECT_DEATH(register_meeting_call(MEETING_KEYS, nullptr), "meeting: call 2 registered twice or unknown");
  EXPECT_DEATH(register_meeting_call(MEETING_CALL_COUNT, nothing), "meeting: call 3 registered twice or unknown");
  EXPECT_DEATH(register_stranger_lab(nullptr), "stranger: the lab offer registered twice or empty");
  set_faults_abort(false);
}

}  // namespace
