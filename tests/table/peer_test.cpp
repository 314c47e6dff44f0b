// The store beside another xBase program (Harbour's DBFCDX driver, run as
// xbase-peer) on the same files at the same time: neither loses the other's
// keys or records, each opens what the other made, and their locks and
// exclusive opens meet.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <random>
#include <set>
#include <string>

#include "platform/table/binding.h"
#include "platform/table/d4.h"
#include "platform/table/lock.h"
#include "platform/table/verify.h"
#include "tests/table/fixture.h"
#include "tests/table/peer.h"

using tabletest::AgentTable;
using tabletest::PeerProcess;
using tabletest::run_peer;
using fixture::TempDir;

namespace {

// GTEST_SKIP returns from the function it stands in, so inside a helper function it would end the
// helper and let the test go on. As a macro it leaves the test body itself, before any file is
// made.
#define NEED_PEER()                                                                \
  do {                                                                             \
    if (tabletest::peer_program().empty()) GTEST_SKIP() << tabletest::peer_missing(); \
  } while (0)

// Field text comes padded with blanks to the field's width. For an all-blank field
// find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is "".
std::string trimmed(FIELD4* f) {
  std::string s = f4str(f);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// Judges the files twice, by the peer's verify and by the store's own check_table with repair off,
// so an index that satisfies one program and not the other still fails. The ASSERT leaves this
// function alone; the calling test goes on.
void expect_both_checkers_pass(const TempDir& dir, const std::string& table) {
  auto v = run_peer(dir.path(), {"verify", table});
  EXPECT_EQ(v.status, 0) << v.out;
  xtable::CheckReport report;
  xtable::Status st = xtable::check_table(dir.file(table), false, &report);
  ASSERT_TRUE(st.ok()) << st.message;
  for (auto& p : report.problems) ADD_FAILURE() << p;
}

// Both layouts have NAME, SCORE and ZONE, so the tests fill and read them alike. Passing no tags
// leaves the second without an index, which puts its locks in the other lock area. The row with a
// null name ends the field list.
DATA4* create_agents(CODE4* code, const std::string& path, bool tagged) {
  if (tagged) return AgentTable::create(code, path);
  FIELD4INFO fields[] = {{"NAME", 'C', 12, 0}, {"SCORE", 'N', 8, 0}, {"ZONE", 'N', 3, 0}, {nullptr, 0, 0, 0}};
  return d4create(code, path.c_str(), fields, nullptr);
}

// Names of every record, read in record order.
std::multiset<std::string> all_names(const std::string& path) {
  CODE4 code;
  d4init(&code);
  // A multiset keeps doubled names, so a record written twice can be seen. A table that does not
  // open gives an empty one, which the callers' size checks catch.
  std::multiset<std::string> names;
  DATA4* d = d4open(&code, path.c_str());
  if (d) {
    // With no tag selected the walk follows record numbers, so a record the index lost is still
    // counted.
    d4tag_select(d, nullptr);
    for (d4top(d); !d4eof(d); d4skip(d, 1)) names.insert(trimmed(d4field(d, "NAME")));
  }
  d4init_undo(&code);
  return names;
}

// In each round the node reads the index, the peer changes it, and the node inserts. Were the node
// to insert into the pages it remembers, it would write them back over the peer's keys, and the
// seeks at the end would miss those.
TEST(Peer, AppendsBetweenANodesCachedTagsAndItsOwnLoseNoKey) {
  NEED_PEER();
  TempDir dir;
  CODE4 code;
  d4init(&code);
  DATA4* d = AgentTable::create(&code, dir.file("agents"));
  ASSERT_NE(d, nullptr) << e4text_last(&code);
  for (int i = 0; i < 300; ++i) AgentTable::append(d, "N" + std::to_string(1000 + i), i, i % 7);
  std::set<std::string> names;
  for (int i = 0; i < 300; ++i) names.insert("N" + std::to_string(1000 + i));
  for (int round = 0; round < 3; ++round) {
    // The node has every tag's pages cached ...
    for (const char* tag : {"NAME", "SCORE", "ZONE"}) {
      d4tag_select(d, d4tag(d, tag));
      for (d4top(d); !d4eof(d); d4skip(d, 1)) {
      }
    }
    // ... when the other program appends, and then the node appends.
    std::string peer_prefix = "H" + std::to_string(round);
    // The peer puts a counter for {i}, from 1 and six digits wide: round 0 gives H0000001 to
    // H0000040, which the loop below rebuilds for the expected set.
    auto a = run_peer(dir.path(), {"append", "AGENTS", "40", "NAME=" + peer_prefix + "{i}", "SCORE={i}", "ZONE=1"});
    ASSERT_EQ(a.status, 0) << a.out;
    for (int i = 1; i <= 40; ++i) {
      char n[16];
      std::snprintf(n, sizeof n, "%06d", i);
      names.insert(peer_prefix + n);
    }
    for (int i = 0; i < 40; ++i) {
      std::string n = "G" + std::to_string(round) + "-" + std::to_string(i);
      AgentTable::append(d, n, 5000 + i, 2);
      names.insert(n);
    }
  }
  d4tag_select(d, d4tag(d, "NAME"));
  for (const std::string& n : names) {
    EXPECT_EQ(d4seek(d, n.c_str()), 0) << n;
    EXPECT_EQ(trimmed(d4field(d, "NAME")), n);
  }
  // No name occurs twice, so the set's size is the record count: 300 + 3 x (40 + 40) = 540.
  EXPECT_EQ(d4reccount(d), long(names.size()));
  d4init_undo(&code);
  expect_both_checkers_pass(dir, "AGENTS");
}

TEST(Peer, TwoAndTwoProcessesAppendingLoseNoRecord) {
  NEED_PEER();
  for (bool tagged : {true, false}) {
    SCOPED_TRACE(tagged ? "with a structural index" : "without an index");
    TempDir dir;
    const std::string path = dir.file("agents");
    {
      // The table is made and closed before the fork, so the children inherit no open table and
      // each opens its own, as separate programs would.
      CODE4 code;
      d4init(&code);
      ASSERT_NE(create_agents(&code, path, tagged), nullptr) << e4text_last(&code);
      d4init_undo(&code);
    }
    const int each = 600;
    std::vector<pid_t> ours;
    for (int p = 0; p < 2; ++p) {
      pid_t pid = ::fork();
      if (pid == 0) {
        CODE4 c;
        d4init(&c);
        DATA4* o = d4open(&c, path.c_str());
        // _exit skips the exit handlers and buffered output inherited from the test program. The
        // codes 2 and 3 tell a failed open from a failed append in the parent's message.
        if (!o) ::_exit(2);
        for (int i = 0; i < each; ++i) {
          d4append_start(o, 0);
          d4blank(o);
          f4assign(d4field(o, "NAME"), ("S" + std::to_string(p) + "-" + std::to_string(i)).c_str());
          f4assign_long(d4field(o, "SCORE"), i);
          if (d4append(o) != 0) ::_exit(3);
        }
        d4init_undo(&c);
        ::_exit(0);
      }
      ours.push_back(pid);
    }
    // Nothing is waited for until all four writers have been started, so that their appends can
    // overlap.
    PeerProcess h0(dir.path(), {"append", "AGENTS", std::to_string(each), "NAME=H0-{i}", "SCORE={i}", "--wait=60"});
    PeerProcess h1(dir.path(), {"append", "AGENTS", std::to_string(each), "NAME=H1-{i}", "SCORE={i}", "--wait=60"});
    for (pid_t pid : ours) {
      int st = 0;
      ::waitpid(pid, &st, 0);
      EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "a node's appends failed: " << st;
    }
    EXPECT_EQ(h0.wait(), 0) << h0.rest();
    EXPECT_EQ(h1.wait(), 0) << h1.rest();
    auto names = all_names(path);
    EXPECT_EQ(names.size(), size_t(4 * each));
    // The count by itself would pass with one record lost and another doubled, still 2400; the set
    // drops doubles and so shows that.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << "a record written twice";
    // Samples i = 1, 101 and so on to 501. The peer numbers from 1 and the node from 0, so i = 101
    // looks for H1-000101 and S1-100.
    for (int i = 1; i <= each; i += each / 6) {
      char n[16];
      std::snprintf(n, sizeof n, "%06d", i);
      EXPECT_EQ(names.count(std::string("H1-") + n), 1u) << "the other program's record " << n << " is gone";
      EXPECT_EQ(names.count("S1-" + std::to_string(i - 1)), 1u) << "the node's record " << i - 1 << " is gone";
    }
    auto c = run_peer(dir.path(), {"count", "AGENTS"});
    EXPECT_EQ(c.out, std::to_string(4 * each) + "\n");
    expect_both_checkers_pass(dir, "AGENTS");
  }
}

// Harbour's own tables: a header of 32 x (fields + 1) + 2 bytes, its CDX
// header marks. The game opens them, and Harbour keeps opening them after
// the game's appends, key changes, deletions and pack.
TEST(Peer, HarboursTablesOpenInTheGameAndStayHarboursAfterItsWrites) {
  NEED_PEER();
  TempDir dir;
  auto made = run_peer(dir.path(), {"create", "AGENTS", "NAME:C:12", "SCORE:N:8", "ZONE:N:3", "NOTE:M", "--tag",
                                    "NAME:NAME", "--tag", "SCORE:SCORE:desc"});
  ASSERT_EQ(made.status, 0) << made.out;
  ASSERT_EQ(run_peer(dir.path(), {"append", "AGENTS", "50", "NAME=H{i}", "SCORE={i}", "NOTE=memo {i}"}).status, 0);
  CODE4 code;
  d4init(&code);
  DATA4* d = d4open(&code, dir.file("agents").c_str());
  ASSERT_NE(d, nullptr) << e4text_last(&code);
  d4tag_select(d, d4tag(d, "NAME"));
  ASSERT_EQ(d4seek(d, "H000007"), 0);
  EXPECT_STREQ(f4memo_str(d4field(d, "NOTE")), "memo 000007");
  d4tag_select(d, d4tag(d, "SCORE"));
  ASSERT_EQ(d4top(d), 0);
  EXPECT_EQ(f4long(d4field(d, "SCORE")), 50);  // descending, as Harbour marked it
  for (int i = 0; i < 400; ++i) AgentTable::append(d, "G" + std::to_string(i), 1000 + i, 3, "game memo");
  d4flush(d);
  auto v = run_peer(dir.path(), {"verify", "AGENTS"});
  EXPECT_EQ(v.status, 0) << "after the game's appends: " << v.out;
  d4tag_select(d, d4tag(d, "NAME"));
  ASSERT_EQ(d4seek(d, "G17"), 0);
  // One record changes both its keys and is then marked deleted. SCORE goes from 1017 to -5, below
  // Harbour's lowest score of 1, so its key moves to the end of the descending tag.
  f4assign(d4field(d, "NAME"), "RENAMED");
  f4assign_long(d4field(d, "SCORE"), -5);
  d4delete(d);
  d4flush(d);
  v = run_peer(dir.path(), {"verify", "AGENTS"});
  EXPECT_EQ(v.status, 0) << "after the game's key changes: " << v.out;
  auto g = run_peer(dir.path(), {"get", "AGENTS", "NAME", "G300", "SCORE", "NOTE"});
  EXPECT_EQ(g.out, "SCORE=1300\nNOTE=game memo\n");
  // The pack takes out the deleted record: 50 + 400 - 1 leaves the 449 that info must name below.
  ASSERT_EQ(d4pack(d), 0) << e4text_last(&code);
  d4init_undo(&code);
  expect_both_checkers_pass(dir, "AGENTS");
  auto info = run_peer(dir.path(), {"info", "AGENTS"});
  EXPECT_EQ(info.status, 0) << info.out;
  EXPECT_NE(info.out.find("449 records"), std::string::npos) << info.out;

  // A table without tags, as Harbour creates it.
  ASSERT_EQ(run_peer(dir.path(), {"create", "PLAIN", "NAME:C:20", "N:N:6"}).status, 0);
  ASSERT_EQ(run_peer(dir.path(), {"append", "PLAIN", "3", "NAME=P{i}", "N={i}"}).status, 0);
  d4init(&code);
  DATA4* p = d4open(&code, dir.file("plain").c_str());
  ASSERT_NE(p, nullptr) << e4text_last(&code);
  EXPECT_EQ(d4reccount(p), 3);
  d4init_undo(&code);
}

TEST(Peer, AnExclusiveOpenOnEitherSideKeepsTheOtherOut) {
  NEED_PEER();
  TempDir dir;
  CODE4 code;
  d4init(&code);
  DATA4* d = AgentTable::create(&code, dir.file("agents"));
  ASSERT_NE(d, nullptr);
  AgentTable::append(d, "ONE", 1, 1);
  d4close(d);
  {
    // The peer keeps the table until its input closes. Reading "held" first is what orders the two
    // programs: without it the game could open the table before the peer has it.
    PeerProcess hold(dir.path(), {"hold", "AGENTS", "exclusive", "-"});
    ASSERT_EQ(hold.line(), "held");
    for (int mode : {OPEN4DENY_NONE, OPEN4DENY_RW}) {
      code.access_mode = mode;
      EXPECT_EQ(d4open(&code, dir.file("agents").c_str()), nullptr) << "the game opened a table Harbour has to itself";
      EXPECT_NE(std::string(e4text_last(&code)).find("use by another program"), std::string::npos)
          << e4text_last(&code);
      // The error of the refused open is reset by hand, so that the next open does not start with
      // it still set.
      code.error_code = 0;
    }
    hold.close_input();
    EXPECT_EQ(hold.wait(), 0);
  }
  code.access_mode = OPEN4DENY_RW;
  d = d4open(&code, dir.file("agents").c_str());
  ASSERT_NE(d, nullptr) << e4text_last(&code);
  auto c = run_peer(dir.path(), {"count", "AGENTS"});
  EXPECT_EQ(c.status, 2) << c.out;
  EXPECT_NE(c.out.find("in use"), std::string::npos) << c.out;
  EXPECT_EQ(run_peer(dir.path(), {"pack", "AGENTS"}).status, 1);
  d4close(d);
  // A shared open by the game must also stop the peer's exclusive one. The same command works once
  // the table is closed, which shows that the open table was what stopped it.
  code.access_mode = OPEN4DENY_NONE;
  d = d4open(&code, dir.file("agents").c_str());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(run_peer(dir.path(), {"hold", "AGENTS", "exclusive", "0"}).status, 1) << "Harbour had a table the game has open";
  d4close(d);
  EXPECT_EQ(run_peer(dir.path(), {"hold", "AGENTS", "exclusive", "0"}).status, 0);
  d4init_undo(&code);
}

// The record and whole-file locks of both lock areas (with and without a
// structural index) meet the other program's.
TEST(Peer, RecordAndWholeFileLocksHoldTheOthersChanges) {
  NEED_PEER();
  for (bool tagged : {true, false}) {
    SCOPED_TRACE(tagged ? "with a structural index" : "without an index");
    TempDir dir;
    CODE4 code;
    d4init(&code);
    DATA4* d = create_agents(&code, dir.file("agents"), tagged);
    ASSERT_NE(d, nullptr);
    for (int i = 0; i < 5; ++i) AgentTable::append(d, "A" + std::to_string(i), i, 1);
    // One try per lock: the peer holds its lock until this same test closes its input, so waiting
    // for it would gain nothing.
    code.lock_attempts = 1;
    {
      PeerProcess hold(dir.path(), {"hold", "AGENTS", "file", "-"});
      ASSERT_EQ(hold.line(), "held");
      d4append_start(d, 0);
      d4blank(d);
      f4assign(d4field(d, "NAME"), "LATE");
      EXPECT_EQ(d4append(d), r4locked) << "appended under Harbour's whole-file lock";
      d4go(d, 2);
      f4assign(d4field(d, "NAME"), "CHANGED");
      EXPECT_EQ(d4flush(d), r4locked) << "changed a record under Harbour's whole-file lock";
      code.error_code = 0;
      hold.close_input();
      EXPECT_EQ(hold.wait(), 0);
    }
    EXPECT_EQ(d4reccount(d), 5);
    {
      PeerProcess hold(dir.path(), {"hold", "AGENTS", "record", "-", "3"});
      ASSERT_EQ(hold.line(), "held");
      d4go(d, 4);
      f4assign(d4field(d, "NAME"), "FOUR");
      EXPECT_EQ(d4flush(d), 0) << "another record than Harbour's is free";
      // Reading under record locks without waiting: the held record is not read.
      code.read_lock = 1;
      EXPECT_EQ(d4go(d, 3), r4locked) << "read a record Harbour holds";
      EXPECT_EQ(d4recno(d), 4) << "the table left the record it was on";
      EXPECT_EQ(d4go(d, 5), 0);
      // With read locks off again record 3 can be read while it is held; the refusal then comes at
      // the flush, where the change needs the lock.
      code.read_lock = 0;
      d4go(d, 3);
      f4assign(d4field(d, "NAME"), "CHANGED");
      EXPECT_EQ(d4flush(d), r4locked) << "changed a record Harbour holds";
      code.error_code = 0;
      hold.close_input();
      EXPECT_EQ(hold.wait(), 0);
    }
    // The game's whole-file lock, as a pack takes it.
    xtable::Table& t = *d->table;
    ASSERT_TRUE(xtable::lock_range(t.dbf_file(), t.lock_places().whole_off(), t.lock_places().whole_len(),
                                   xtable::LockMode::exclusive, 1));
    auto a = run_peer(dir.path(), {"append", "AGENTS", "1", "NAME=H{i}", "--wait=0"});
    EXPECT_EQ(a.status, 1) << "Harbour appended under the game's whole-file lock: " << a.out;
    // Released before the record lock is tried, or the peer's refusal for record 2 could come from
    // the whole-file lock instead.
    xtable::unlock_range(t.dbf_file(), t.lock_places().whole_off(), t.lock_places().whole_len());
    ASSERT_TRUE(xtable::lock_range(t.dbf_file(), t.lock_places().record(2), 1, xtable::LockMode::exclusive, 1));
    auto s = run_peer(dir.path(), {"hold", "AGENTS", "record", "0", "2"});
    EXPECT_EQ(s.status, 1) << "Harbour locked a record the game holds: " << s.out;
    xtable::unlock_range(t.dbf_file(), t.lock_places().record(2), 1);
    // The same append that was refused above now goes through, which makes six records with the
    // first five.
    a = run_peer(dir.path(), {"append", "AGENTS", "1", "NAME=H{i}", "--wait=0"});
    EXPECT_EQ(a.status, 0) << a.out;
    d4init_undo(&code);
    EXPECT_EQ(all_names(dir.file("agents")).size(), 6u);
  }
}

// Readers seek while writers (the other program and a node) split pages:
// no seek of a key that is there ever misses it.
TEST(Peer, SeeksWhileWritersSplitPagesNeverUseATornPage) {
  NEED_PEER();
  TempDir dir;
  const std::string path = dir.file("agents");
  const int keys = 1500;
  {
    CODE4 code;
    d4init(&code);
    DATA4* d = AgentTable::create(&code, path);
    ASSERT_NE(d, nullptr);
    // 7 and 1500 have no common factor, so i * 7 % 1500 takes each value from 0 to 1499 once, out
    // of order: i = 215 gives 1505 % 1500 = 5, hence K100005. So any key a reader picks is there
    // from the start.
    for (int i = 0; i < keys; ++i) AgentTable::append(d, "K" + std::to_string(100000 + i * 7 % keys), i, i % 9);
    d4init_undo(&code);
  }
  // Nothing is written to this pipe. Its read end turns readable at end of file, when the last
  // copy of the write end is closed. That is why a reader closes its own go[1] first, or it would
  // keep itself from seeing the end.
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> readers;
  for (int r = 0; r < 3; ++r) {
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(go[1]);
      CODE4 c;
      d4init(&c);
      DATA4* o = d4open(&c, path.c_str());
      if (!o) ::_exit(2);
      d4tag_select(o, d4tag(o, "NAME"));
      std::mt19937 rng(unsigned(r) + 1);
      // Seek until the writers are done (the pipe closes).
      for (int n = 0;; ++n) {
        std::string k = "K" + std::to_string(100000 + int(rng() % unsigned(keys)));
        if (d4seek(o, k.c_str()) != 0 || trimmed(d4field(o, "NAME")) != k) ::_exit(10);
        // Looking at the pipe on every 64th seek leaves most of the time for seeking. The zero
        // timeout makes select return at once; the set and the timeout are filled anew because
        // select may change both.
        if (n % 64 == 0) {
          fd_set s;
          FD_ZERO(&s);
          FD_SET(go[0], &s);
          struct timeval tv{0, 0};
          if (::select(go[0] + 1, &s, nullptr, nullptr, &tv) > 0) break;
        }
      }
      d4init_undo(&c);
      ::_exit(0);
    }
    readers.push_back(pid);
  }
  ::close(go[0]);
  PeerProcess harbour(dir.path(), {"append", "AGENTS", "2500", "NAME=W{i}", "SCORE={i}", "--wait=60"});
  ASSERT_EQ(tabletest::in_child([&] {
              CODE4 c;
              d4init(&c);
              DATA4* o = d4open(&c, path.c_str());
              if (!o) return 2;
              std::mt19937 rng(99);
              // These keys fall among the readers' own, K100005X right after K100005, so that the
              // leaves being read can split. The X keeps them from equalling a sought key. The
              // peer's W keys sort after them.
              for (int i = 0; i < 2500; ++i) AgentTable::append(o, "K" + std::to_string(100000 + rng() % 90000u) + "X", i, 1);
              d4init_undo(&c);
              return 0;
            }),
            0);
  // Both writers are done before the pipe closes, so the readers seek through the whole of their
  // work.
  EXPECT_EQ(harbour.wait(), 0) << harbour.rest();
  ::close(go[1]);
  for (pid_t pid : readers) {
    int st = 0;
    ::waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "a reader missed a key or failed: " << st;
  }
  expect_both_checkers_pass(dir, "AGENTS");
}

}  // namespace
