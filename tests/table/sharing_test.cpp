// Many programs on one table: appends and key changes from sixteen
// processes at once, other processes' changes seen after a refresh (never
// through stale index pages), and programs killed in the middle of writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "platform/table/d4.h"
#include "platform/table/verify.h"
#include "tests/table/fixture.h"

using tabletest::AgentTable;
using fixture::TempDir;

namespace {

// An all-blank field comes back as the empty string: find_last_not_of then returns npos, and npos
// + 1 wraps to 0.
std::string trimmed(FIELD4* f) {
  std::string s = f4str(f);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// The assertion returns from this function alone, so a caller goes on after a failure and has to
// ask HasFailure() itself. Each problem the checker finds becomes a failure of its own.
void expect_checker_passes(const std::string& table) {
  xtable::CheckReport report;
  xtable::Status st = xtable::check_table(table, false, &report);
  ASSERT_TRUE(st.ok()) << st.message;
  for (auto& p : report.problems) ADD_FAILURE() << p;
}

// One worker: appends `appends` records named P<id>-<n>, and after each
// append changes the score (a key) of one of its earlier records. Each
// finished step is reported on `ack` as "A name" or "C name score".
int worker(const std::string& path, int id, int appends, int ack) {
  // Opened after the fork, so each worker has its own engine state and file descriptors instead of
  // sharing the parent's file offsets.
  CODE4 code;
  d4init(&code);
  DATA4* d = d4open(&code, path.c_str());
  // Each failing step ends with a different code, so the status the parent prints tells which one
  // it was: 2 open, 3 report, 4 append, 5 seek, 6 flush.
  if (!d) return 2;
  FIELD4* name = d4field(d, "NAME");
  FIELD4* score = d4field(d, "SCORE");
  TAG4* by_name = d4tag(d, "NAME");
  std::mt19937 rng(unsigned(id) * 7919u);
  auto say = [&](const std::string& s) {
    std::string line = s + "\n";
    // The line goes out in one write. It is far shorter than PIPE_BUF, so the pipe takes it as a
    // unit and the parent doesn't have to piece halves together. An ack of -1 turns reporting off.
    if (ack >= 0 && ::write(ack, line.data(), line.size()) != ssize_t(line.size())) ::_exit(3);
  };
  for (int n = 0; n < appends; ++n) {
    std::string me = "P" + std::to_string(id) + "-" + std::to_string(n);
    d4append_start(d, 0);
    d4blank(d);
    f4assign(name, me.c_str());
    f4assign_long(score, 0);
    f4assign_long(d4field(d, "ZONE"), id);
    if (d4append(d) != 0) return 4;
    d4flush(d);
    d4unlock(d);
    // Reported only after the append, flush and unlock have returned. The kill test counts on this
    // order: a name it has read must be in the table.
    say("A " + me);
    // The remainder runs from 0 to n, so the record just appended can be chosen too, and at n = 0
    // it is the only choice.
    std::string other = "P" + std::to_string(id) + "-" + std::to_string(rng() % unsigned(n + 1));
    d4tag_select(d, by_name);
    d4refresh(d);
    // The whole name is compared, as P1-1 is also the beginning of P1-10 and a seek that stopped
    // there would change the wrong record.
    if (d4seek(d, other.c_str()) != 0 || trimmed(name) != other) return 5;
    // Names carry the worker's id, so no other process changes this record, and reading, adding
    // one and writing back loses no count. A record's score therefore only grows.
    long v = f4long(score) + 1;
    f4assign_long(score, v);
    if (d4flush(d) != 0) return 6;
    say("C " + other + " " + std::to_string(v));
  }
  d4init_undo(&code);
  return 0;
}

TEST(Sharing, SixteenProcessesAppendAndChangeKeys) {
  TempDir dir;
  CODE4 code;
  d4init(&code);
  ASSERT_NE(AgentTable::create(&code, dir.file("agents")), nullptr) << e4text_last(&code);
  // Closed before the forks, so the children don't inherit an open table.
  d4init_undo(&code);
  const int procs = 16, appends = 60;
  std::vector<pid_t> pids;
  for (int p = 0; p < procs; ++p) {
    pid_t pid = ::fork();
    // _exit leaves out the exit handlers and buffered output that the child copied from the test
    // program.
    if (pid == 0) ::_exit(worker(dir.file("agents"), p, appends, -1));
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "worker status " << status;
  }
  d4init(&code);
  DATA4* d = d4open(&code, dir.file("agents").c_str());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d4reccount(d), procs * appends);
  std::map<std::string, int> seen;
  for (d4top(d); !d4eof(d); d4skip(d, 1)) ++seen[trimmed(d4field(d, "NAME"))];
  // 16 x 60 = 960 records with 960 different names, each seen once: an append written over
  // another's record would lower the number of names even if the record count were right.
  EXPECT_EQ(seen.size(), size_t(procs * appends));
  for (auto& [n, c] : seen) EXPECT_EQ(c, 1) << n;
  d4init_undo(&code);
  expect_checker_passes(dir.file("agents"));
}

TEST(Sharing, AnotherProgramsChangesAreSeenAndNoStalePageIsUsed) {
  TempDir dir;
  CODE4 code;
  d4init(&code);
  DATA4* d = AgentTable::create(&code, dir.file("agents"));
  ASSERT_NE(d, nullptr);
  // Names run from N1000 to N1399 in records 1 to 400, so N1200, made at i = 200, is record 201.
  for (int i = 0; i < 400; ++i) AgentTable::append(d, "N" + std::to_string(1000 + i), i, i % 7);
  TAG4* by_name = d4tag(d, "NAME");
  d4tag_select(d, by_name);
  ASSERT_EQ(d4seek(d, "N1200"), 0);  // index pages now cached here
  long before = d4reccount(d);
  std::string path = dir.file("agents");
  ASSERT_EQ(tabletest::in_child([&] {
              CODE4 c;
              d4init(&c);
              DATA4* o = d4open(&c, path.c_str());
              if (!o) return 1;
              d4tag_select(o, d4tag(o, "NAME"));
              if (d4seek(o, "N1200") != 0) return 2;
              f4assign(d4field(o, "NAME"), "MOVED");
              d4flush(o);
              for (int i = 0; i < 300; ++i) AgentTable::append(o, "Q" + std::to_string(i), i, 1);
              d4init_undo(&c);
              return 0;
            }),
            0);
  EXPECT_EQ(d4refresh(d), 0);
  EXPECT_EQ(d4reccount(d), before + 300);
  EXPECT_EQ(d4seek(d, "MOVED"), 0);
  // The key change moves the index entry, while the record keeps its number.
  EXPECT_EQ(d4recno(d), 201);
  // The old key is gone, so the seek stops at the next higher one, here N1201, and says so with
  // r4after.
  EXPECT_EQ(d4seek(d, "N1200"), r4after);
  EXPECT_EQ(d4seek(d, "Q299"), 0);
  // Even without a refresh a seek never answers from pages the other
  // program changed.
  ASSERT_EQ(tabletest::in_child([&] {
              CODE4 c;
              d4init(&c);
              DATA4* o = d4open(&c, path.c_str());
              if (!o) return 1;
              d4tag_select(o, d4tag(o, "NAME"));
              d4seek(o, "MOVED");
              f4assign(d4field(o, "NAME"), "MOVEDAGAIN");
              d4flush(o);
              d4init_undo(&c);
              return 0;
            }),
            0);
  EXPECT_EQ(d4seek(d, "MOVEDAGAIN"), 0);
  EXPECT_EQ(d4recno(d), 201);
  d4init_undo(&code);
}

TEST(Sharing, ProgramsKilledInTheMiddleOfWritesLoseOnlyTheRecordInFlight) {
  TempDir dir;
  CODE4 code;
  d4init(&code);
  ASSERT_NE(AgentTable::create(&code, dir.file("agents")), nullptr);
  d4init_undo(&code);
  std::mt19937 rng(99);
  // Both collections live through all rounds, so a later kill must not harm what an earlier round
  // finished. acked_score keeps the highest score reported for each name.
  std::set<std::string> acked;
  std::map<std::string, long> acked_score;
  int killed = 0;
  for (int round = 0; round < 6; ++round) {
    // Worker ids are round * 100 + p, for example 200 to 203 in round 2, so no name is appended in
    // two rounds.
    const int procs = 4;
    std::vector<pid_t> pids;
    std::vector<int> reads;
    for (int p = 0; p < procs; ++p) {
      int fds[2];
      ASSERT_EQ(::pipe(fds), 0);
      pid_t pid = ::fork();
      if (pid == 0) {
        ::close(fds[0]);
        ::_exit(worker(dir.file("agents"), round * 100 + p, 100000, fds[1]));
      }
      ::close(fds[1]);
      pids.push_back(pid);
      reads.push_back(fds[0]);
    }
    // Waits 30 to 149 ms. The 100000 appends asked of each worker are meant to outlast that, so
    // that the kill finds it still writing.
    std::this_thread::sleep_for(std::chrono::milliseconds(30 + rng() % 120));
    // All are killed before the first is waited for, so they die close together while still
    // competing for the table.
    for (pid_t pid : pids) ::kill(pid, SIGKILL);
    for (size_t p = 0; p < pids.size(); ++p) {
      int status = 0;
      ::waitpid(pids[p], &status, 0);
      EXPECT_TRUE(WIFSIGNALED(status)) << "a worker ended by itself: " << status;
      killed += WIFSIGNALED(status);
      // The loop below ends at end of file. That comes because the parent closed its write end
      // before forking the next worker, so the dead worker held the last one.
      std::string text;
      char buf[4096];
      ssize_t n;
      while ((n = ::read(reads[p], buf, sizeof buf)) > 0) text.append(buf, size_t(n));
      ::close(reads[p]);
      std::istringstream lines(text);
      std::string line;
      while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string kind, name;
        long score = 0;
        f >> kind >> name >> score;
        if (kind == "A") acked.insert(name);
        // A change counts only if its score could be read. A name not met before starts at 0 in
        // the map, so max works for the first report too.
        if (kind == "C" && f) acked_score[name] = std::max(acked_score[name], score);
      }
    }
    // Every table opens afterwards (rebuilding what was half-changed) and
    // holds every finished append exactly once.
    d4init(&code);
    DATA4* d = d4open(&code, dir.file("agents").c_str());
    ASSERT_NE(d, nullptr) << e4text_last(&code);
    std::map<std::string, int> seen;
    std::map<std::string, long> score;
    for (d4top(d); !d4eof(d); d4skip(d, 1)) {
      std::string n = trimmed(d4field(d, "NAME"));
      ++seen[n];
      score[n] = f4long(d4field(d, "SCORE"));
    }
    // Looking up a missing name gives 0, so a lost append shows here as 0 instead of 1.
    for (const std::string& n : acked) EXPECT_EQ(seen[n], 1) << n << " (round " << round << ")";
    size_t extra = 0;
    for (auto& [n, c] : seen) {
      EXPECT_EQ(c, 1) << n;
      if (!acked.count(n)) ++extra;
    }
    EXPECT_LE(extra, size_t(killed));  // at most one record in flight per killed program
    // At least, not equal: a worker may have been killed after its change was written but before
    // it was reported.
    for (auto& [n, v] : acked_score) EXPECT_GE(score[n], v) << n;
    d4tag_select(d, d4tag(d, "SCORE"));
    // SCORE is the key the workers keep changing. An entry lost or left behind by a half-finished
    // change would make this walk differ from the record count.
    long by_tag = 0;
    for (d4top(d); !d4eof(d); d4skip(d, 1)) ++by_tag;
    EXPECT_EQ(by_tag, d4reccount(d));
    d4init_undo(&code);
    expect_checker_passes(dir.file("agents"));
    // The next round goes on with the same table, so damage found now would only be reported
    // again.
    if (HasFailure()) return;
    for (auto& [n, c] : seen) acked.insert(n);  // in-flight records that made it count from now on
  }
  // Without this, a run whose workers were killed before they had done anything would pass.
  EXPECT_GT(acked.size(), 50u);
}

// A pack by a program that has the table to itself (as the maintenance run
// has) is killed at moments spread over its whole run: afterwards the table
// opens, holds every live record exactly once (the deleted ones either gone
// or still marked) and the checker passes.
TEST(Sharing, APackKilledAnywhereNeitherLosesNorDuplicatesARecord) {
  TempDir pristine;
  const int records = 3000;
  {
    CODE4 code;
    d4init(&code);
    DATA4* d = AgentTable::create(&code, pristine.file("agents"));
    ASSERT_NE(d, nullptr) << e4text_last(&code);
    for (int i = 1; i <= records; ++i) AgentTable::append(d, "R" + std::to_string(i), i % 977, i % 100);
    // 1500 records are marked deleted and the 1500 even ones stay live.
    for (int i = 1; i <= records; i += 2) {  // every odd record goes
      d4go(d, i);
      d4delete(d);
    }
    d4init_undo(&code);
  }
  // Packs a copy in a child; returns the child, which says "P" on `ready`
  // just before it packs.
  auto start_pack = [&](const std::string& dir, int* ready) {
    for (const char* f : {"AGENTS.DBF", "AGENTS.CDX"})
      std::filesystem::copy_file(pristine.file(f), dir + "/" + f, std::filesystem::copy_options::overwrite_existing);
    int fds[2];
    if (::pipe(fds) != 0) return pid_t(-1);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      CODE4 code;
      d4init(&code);
      code.access_mode = OPEN4DENY_RW;
      DATA4* d = d4open(&code, (dir + "/agents").c_str());
      if (!d) ::_exit(2);
      if (::write(fds[1], "P", 1) != 1) ::_exit(3);
      ::_exit(d4pack(d) == 0 ? 0 : 4);
    }
    ::close(fds[1]);
    *ready = fds[0];
    return pid;
  };
  // Blocks until the child is about to pack. If the child ends earlier, the read meets end of file
  // and the answer is false.
  auto wait_ready = [](int fd) {
    char c = 0;
    bool ok = ::read(fd, &c, 1) == 1 && c == 'P';
    ::close(fd);
    return ok;
  };
  // How long a whole pack takes here.
  long whole_us = 0;
  {
    TempDir dir;
    int ready = -1;
    pid_t pid = start_pack(dir.path(), &ready);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(wait_ready(ready));
    // The clock starts after the child's signal, so copying and opening the table are not counted.
    auto t0 = std::chrono::steady_clock::now();
    int status = 0;
    ::waitpid(pid, &status, 0);
    whole_us = long(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  const int rounds = 8;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("kill after " + std::to_string(whole_us * round / rounds) + " of " + std::to_string(whole_us) + " us");
    TempDir dir;
    int ready = -1;
    pid_t pid = start_pack(dir.path(), &ready);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(wait_ready(ready));
    // With a whole pack of 8000 us, the kills come after 0, 1000, and so on up to 7000 us.
    std::this_thread::sleep_for(std::chrono::microseconds(whole_us * round / rounds));
    ::kill(pid, SIGKILL);
    // The status is not checked: the pack may finish before the signal arrives, and the table must
    // be right either way.
    int status = 0;
    ::waitpid(pid, &status, 0);

    CODE4 code;
    d4init(&code);
    DATA4* d = d4open(&code, dir.file("agents").c_str());
    ASSERT_NE(d, nullptr) << e4text_last(&code);
    std::map<std::string, int> live;
    long deleted = 0;
    for (d4top(d); !d4eof(d); d4skip(d, 1)) {
      if (d4deleted(d)) {
        ++deleted;
        continue;
      }
      ++live[trimmed(d4field(d, "NAME"))];
    }
    EXPECT_EQ(live.size(), size_t(records / 2));
    for (auto& [n, c] : live) EXPECT_EQ(c, 1) << n;
    // A number between 0 and 1500 would mean a table that is partly packed.
    EXPECT_TRUE(deleted == 0 || deleted == records / 2) << deleted;
    d4init_undo(&code);
    expect_checker_passes(dir.file("agents"));
    if (HasFailure()) return;
  }
}

// Whoever else has the table open while it is packed (another open in this
// program, another program) goes on working on the packed table, and after a
// pack the table is shared as before.
TEST(Sharing, OthersWhoHaveTheTableOpenSeeThePack) {
  // Walks by the NAME tag, so the result is in key order and also tests the index. The tag stays
  // selected on d afterwards.
  auto names_of = [](DATA4* d) {
    std::vector<std::string> names;
    d4tag_select(d, d4tag(d, "NAME"));
    for (d4top(d); !d4eof(d); d4skip(d, 1)) names.push_back(trimmed(d4field(d, "NAME")));
    return names;
  };
  const std::vector<std::string> after = {"B", "D"};
  for (const char* who : {"nobody", "this program", "another program"}) {
    SCOPED_TRACE(who);
    TempDir dir;
    std::string path = dir.file("agents");
    CODE4 code;
    d4init(&code);
    DATA4* d = AgentTable::create(&code, path);
    ASSERT_NE(d, nullptr);
    for (const char* n : {"A", "B", "C", "D"}) AgentTable::append(d, n, 1, 1);
    for (long r : {1, 3}) {
      d4go(d, r);
      d4delete(d);
    }
    d4flush(d);
    DATA4* second = std::string(who) == "this program" ? d4open(&code, path.c_str()) : nullptr;
    // The child writes to done once it has the table open, and waits on go until the pack is over.
    // Without this exchange it might open the table only after the pack and prove nothing.
    int go[2], done[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(done), 0);
    pid_t child = -1;
    if (std::string(who) == "another program") {
      child = ::fork();
      if (child == 0) {
        CODE4 c;
        d4init(&c);
        DATA4* o = d4open(&c, path.c_str());
        char x = 0;
        if (!o || ::write(done[1], "o", 1) != 1 || ::read(go[0], &x, 1) != 1) ::_exit(2);
        d4refresh(o);
        if (d4reccount(o) != 2 || names_of(o) != after) ::_exit(3);
        AgentTable::append(o, "E", 1, 1);  // lands in the packed table
        ::_exit(d4reccount(o) == 3 ? 0 : 4);
      }
      char x = 0;
      ASSERT_EQ(::read(done[0], &x, 1), 1);
    }
    ASSERT_EQ(d4pack(d), 0);
    EXPECT_EQ(names_of(d), after);
    if (second) {
      // No refresh comes before this, so an open in the same program has to show the packed count
      // straight away.
      EXPECT_EQ(d4reccount(second), 2);
      EXPECT_EQ(names_of(second), after);
    }
    if (child > 0) {
      ASSERT_EQ(::write(go[1], "g", 1), 1);
      int status = 0;
      ::waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      // The child appended E after the pack, and the refresh lets this program see it.
      d4refresh(d);
      EXPECT_EQ(names_of(d), (std::vector<std::string>{"B", "D", "E"}));
    }
    // Still shared: another program opens it, but not for itself alone.
    auto open_in_child = [&](int mode) {
      return tabletest::in_child([&] {
        CODE4 c;
        d4init(&c);
        c.access_mode = mode;
        return d4open(&c, path.c_str()) ? 0 : 1;
      });
    };
    EXPECT_EQ(open_in_child(OPEN4DENY_NONE), 0);
    // Refused because d is still open here, so nobody else can have the table alone.
    EXPECT_EQ(open_in_child(OPEN4DENY_RW), 1);
    AgentTable::append(d, "F", 1, 1);
    d4init_undo(&code);
    for (int fd : {go[0], go[1], done[0], done[1]}) ::close(fd);
    EXPECT_FALSE(std::filesystem::exists(dir.file("AGENTS.DBF.pack")));
    expect_checker_passes(path);
  }
}

}  // namespace
