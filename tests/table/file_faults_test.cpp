// A write, sync or rename of a table file that fails (a full disk, an I/O
// error): the change in flight reports the error naming the file, and every
// record already there survives it, readable, found by its tags, and the
// files consistent once the table is opened again.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/table/d4.h"
#include "platform/table/file_faults.h"
#include "platform/table/verify.h"
#include "tests/table/fixture.h"

using fixture::TempDir;
using tabletest::AgentTable;

namespace {

constexpr int kAgents = 12;

std::string name_of(int i) { return "A" + std::to_string(i); }

// The table AGENTS: kAgents agents with notes; agent i scores i.
void make_agents(const std::string& path) {
  CODE4 code;
  d4init(&code);
  DATA4* d = AgentTable::create(&code, path, true);
  ASSERT_NE(d, nullptr) << e4text_last(&code);
  for (int i = 0; i < kAgents; ++i) AgentTable::append(d, name_of(i), i, i % 5, "note");
  d4init_undo(&code);
}

// One change through the binding on the open table; false when the binding
// reported an error.
struct Change {
  const char* what;
  std::function<bool(DATA4*)> run;
};

bool seek_and_set(DATA4* d, const char* name, long score) {
  d4tag_select(d, d4tag(d, "NAME"));
  if (d4seek(d, name) != 0) return false;
  f4assign_long(d4field(d, "SCORE"), score);
  f4memo_assign(d4field(d, "NOTE"), "a longer note than the one before it");
  return d4flush(d) == 0;
}

const Change changes[] = {
    {"an append",
     [](DATA4* d) {
       d4append_start(d, 0);
       d4blank(d);
       f4assign(d4field(d, "NAME"), "NEWCOMER");
       f4assign_long(d4field(d, "SCORE"), 500);
       f4memo_assign(d4field(d, "NOTE"), "new");
       return d4append(d) == 0;
     }},
    {"a change of a record and its memo", [](DATA4* d) { return seek_and_set(d, "A3", 900); }},
    {"a pack after a deletion",
     [](DATA4* d) {
       d4tag_select(d, d4tag(d, "NAME"));
       if (d4seek(d, name_of(kAgents - 1).c_str()) != 0) return false;
       d4delete(d);
       return d4flush(d) == 0 && d4pack(d) == 0;
     }},
    {"a change held while the table moves, then flushed",
     [](DATA4* d) {
       d4tag_select(d, d4tag(d, "NAME"));
       if (d4seek(d, "A3") != 0) return false;
       f4assign_long(d4field(d, "SCORE"), 900);
       f4memo_assign(d4field(d, "NOTE"), "a longer note than the one before it");
       if (d4hold(d) != 0 || d4seek(d, "A7") != 0) return false;
       return d4flush(d) == 0;
     }},
};

// How many writes, syncs and renames the change asks for when none fails.
struct Counts {
  int writes = 0, syncs = 0, renames = 0;
};

Counts count_calls(const Change& change) {
  TempDir dir("faults");
  make_agents(dir.file("agents"));
  CODE4 code;
  d4init(&code);
  DATA4* d = d4open(&code, dir.file("agents").c_str());
  EXPECT_NE(d, nullptr) << e4text_last(&code);
  Counts c;
  if (d == nullptr) return c;
  {
    xtable::FailingFileCalls calls;
    EXPECT_TRUE(change.run(d)) << change.what << ": " << e4text_last(&code);
    c = {calls.writes(), calls.syncs(), calls.renames()};
  }
  d4init_undo(&code);
  return c;
}

// Every agent but the one the change may take away is there with its score
// and found by name; the files are consistent after the open.
void expect_agents_kept(const std::string& path, const std::string& dir_of_table) {
  CODE4 code;
  d4init(&code);
  DATA4* d = d4open(&code, path.c_str());
  ASSERT_NE(d, nullptr) << e4text_last(&code);
  EXPECT_GE(d4reccount(d), kAgents - 1);
  EXPECT_LE(d4reccount(d), kAgents + 1);
  d4tag_select(d, d4tag(d, "NAME"));
  for (int i = 0; i < kAgents - 1; ++i) {
    ASSERT_EQ(d4seek(d, name_of(i).c_str()), 0) << name_of(i) << " is lost";
    EXPECT_FALSE(d4deleted(d)) << name_of(i);
    const long score = f4long(d4field(d, "SCORE"));
    EXPECT_TRUE(score == i || (i == 3 && score == 900)) << name_of(i) << " scores " << score;
  }
  d4init_undo(&code);
  xtable::CheckReport report;
  ASSERT_TRUE(xtable::check_table(dir_of_table + "/agents", false, &report).ok());
  for (const std::string& p : report.problems) ADD_FAILURE() << p;
}

void expect_names_a_file(const std::string& error) {
  EXPECT_TRUE(error.find("AGENTS.DBF") != std::string::npos || error.find("AGENTS.CDX") != std::string::npos ||
              error.find("AGENTS.FPT") != std::string::npos)
      << "the error names no file: " << error;
}

// Makes the table, opens it, arms the failing calls and runs the change:
// the failure is reported naming a file, and the table keeps its agents.
void expect_failure_keeps_the_table(const Change& change, const std::function<void(xtable::FailingFileCalls&)>& arm) {
  TempDir dir("faults");
  make_agents(dir.file("agents"));
  std::string error;
  {
    CODE4 code;
    d4init(&code);
    DATA4* d = d4open(&code, dir.file("agents").c_str());
    ASSERT_NE(d, nullptr) << e4text_last(&code);
    xtable::FailingFileCalls calls;
    arm(calls);
    const bool ok = change.run(d);
    error = ok && code.error_code >= 0 ? "" : e4text_last(&code);
    EXPECT_EQ(calls.failures(), 1) << "the armed call was not reached";
    d4init_undo(&code);
  }
  ASSERT_FALSE(error.empty()) << "the failure was not reported";
  expect_names_a_file(error);
  expect_agents_kept(dir.file("agents"), dir.path().string());
}

TEST(FileFaults, AFailedWriteLosesOnlyTheChangeInFlightAndNamesTheFile) {
  for (const Change& change : changes) {
    const Counts counts = count_calls(change);
    ASSERT_GT(counts.writes, 0) << change.what;
    for (int nth = 1; nth <= counts.writes; ++nth) {
      SCOPED_TRACE(std::string(change.what) + ", write " + std::to_string(nth) + " of " +
                   std::to_string(counts.writes) + " fails");
      expect_failure_keeps_the_table(change, [nth](xtable::FailingFileCalls& c) { c.fail_write(nth, ENOSPC); });
    }
  }
}

// On a table open exclusively the changed records are written on the
// table's own thread: a write that fails there loses that record's change
// alone, and the close reports it, naming the file.
TEST(FileFaults, AFailedWriteOfAnExclusiveWalkIsReportedAndLosesItsRecordOnly) {
  TempDir dir("faults");
  make_agents(dir.file("agents"));
  std::string error;
  int close_rc = 0;
  {
    CODE4 code;
    d4init(&code);
    code.access_mode = OPEN4DENY_RW;
    DATA4* d = d4open(&code, dir.file("agents").c_str());
    ASSERT_NE(d, nullptr) << e4text_last(&code);
    xtable::FailingFileCalls calls;
    calls.fail_write(2, EIO);
    d4tag_select(d, nullptr);
    for (d4top(d); !d4eof(d); d4skip(d, 1))
      if (d4recno(d) % 2 == 1) d4delete(d);  // records apart: a write each
    close_rc = d4close(d);
    error = e4text_last(&code);
    EXPECT_EQ(calls.failures(), 1);
    d4init_undo(&code);
  }
  EXPECT_LT(close_rc, 0) << "the failed write was not reported";
  expect_names_a_file(error);
  CODE4 code;
  d4init(&code);
  DATA4* d = d4open(&code, dir.file("agents").c_str());
  ASSERT_NE(d, nullptr) << e4text_last(&code);
  for (long r = 1; r <= kAgents; ++r) {
    ASSERT_EQ(d4go(d, r), 0);
    EXPECT_EQ(d4deleted(d), r % 2 == 1 && r != 3 ? 1 : 0) << "record " << r;
  }
  d4init_undo(&code);
  xtable::CheckReport report;
  ASSERT_TRUE(xtable::check_table(dir.file("agents"), false, &report).ok());
  for (const std::string& p : report.problems) ADD_FAILURE() << p;
}

// The pack's new file is synced and then takes the table's name: a failure
// of either leaves the table as it was before the pack.
TEST(FileFaults, AFailedSyncOrRenameOfAPackLeavesTheTableAsItWas) {
  const Change& pack = changes[2];
  const Counts counts = count_calls(pack);
  ASSERT_GT(counts.syncs, 0);
  ASSERT_GT(counts.renames, 0);
  for (int nth = 1; nth <= counts.syncs; ++nth) {
    SCOPED_TRACE("sync " + std::to_string(nth) + " fails");
    expect_failure_keeps_the_table(pack, [nth](xtable::FailingFileCalls& c) { c.fail_sync(nth); });
  }
  for (int nth = 1; nth <= counts.renames; ++nth) {
    SCOPED_TRACE("rename " + std::to_string(nth) + " fails");
    expect_failure_keeps_the_table(pack, [nth](xtable::FailingFileCalls& c) { c.fail_rename(nth, EXDEV); });
  }
}

}  // namespace
