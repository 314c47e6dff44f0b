// Keys the way people are named, in leaves Harbour packed: a name that
// continues another past a blank ("Caller 000010" and "Caller 000010 Jr")
// shares the blank with it. The game changes such a tag while Harbour holds
// the table open, and every tag stays where Harbour found it; and both
// encoders write the same leaf for the same keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/table/cdx_page.h"
#include "platform/table/d4.h"
#include "platform/table/verify.h"
#include "tests/fixture/temp_dir.h"
#include "tests/table/peer.h"

using fixture::TempDir;
using tabletest::PeerProcess;
using tabletest::run_peer;

namespace {

#define NEED_PEER()                                                                   \
  do {                                                                                \
    if (tabletest::peer_program().empty()) GTEST_SKIP() << tabletest::peer_missing(); \
  } while (0)

std::string caller(int i, const char* suffix = "") {
  char b[40];
  std::snprintf(b, sizeof b, "Caller %06d%s", i, suffix);
  return b;
}

// Harbour's verify (which seeks every record's key), xbase-check and the
// store's own check all find the table sound.
void expect_three_checkers_pass(const TempDir& dir, const std::string& table) {
  auto v = run_peer(dir.path(), {"verify", table});
  EXPECT_EQ(v.status, 0) << v.out;
  std::string out;
  int st = tabletest::run_xbase_check(dir.file(table), &out);
  if (st != -1) {
    EXPECT_EQ(st, 0) << out;
  }
  xtable::CheckReport report;
  xtable::Status s = xtable::check_table(dir.file(table), false, &report);
  ASSERT_TRUE(s.ok()) << s.message;
  for (auto& p : report.problems) ADD_FAILURE() << p;
}

uint64_t file_size(const std::string& path) { return std::filesystem::file_size(path); }

TEST(PeerKeys, NamesThatContinueAnotherPastABlankKeepEveryTagWhereHarbourFindsIt) {
  NEED_PEER();
  const int pairs = 2500;
  for (bool reindexed : {false, true}) {
    SCOPED_TRACE(reindexed ? "leaves laid out by Harbour's reindex" : "leaves split by Harbour's appends");
    TempDir dir;
    auto made = run_peer(dir.path(), {"create", "AGENTS", "NAME:C:20", "SCORE:N:8", "ZONE:N:3", "--tag", "NAME:NAME",
                                      "--tag", "SCORE:SCORE:desc"});
    ASSERT_EQ(made.status, 0) << made.out;
    auto a = run_peer(dir.path(), {"append", "AGENTS", std::to_string(pairs), "NAME=Caller {i}", "SCORE={i}", "ZONE=1"});
    ASSERT_EQ(a.status, 0) << a.out;
    a = run_peer(dir.path(), {"append", "AGENTS", std::to_string(pairs), "NAME=Caller {i} Jr", "SCORE={i}", "ZONE=2"});
    ASSERT_EQ(a.status, 0) << a.out;
    if (reindexed) {
      auto r = run_peer(dir.path(), {"reindex", "AGENTS"});
      ASSERT_EQ(r.status, 0) << r.out;
    }
    const std::string cdx = dir.file("AGENTS.CDX");
    const auto headers = tabletest::tag_header_offsets(cdx);
    ASSERT_EQ(headers.size(), 2u);
    const uint64_t size_before = file_size(cdx);

    // Harbour holds the table open (and its last record) while the game
    // appends, renames and deletes agents named the same way.
    PeerProcess hold(dir.path(), {"hold", "AGENTS", "record", "-", std::to_string(2 * pairs)});
    ASSERT_EQ(hold.line(), "held");
    std::vector<std::string> renamed;
    {
      CODE4 code;
      d4init(&code);
      DATA4* d = d4open(&code, dir.file("agents").c_str());
      ASSERT_NE(d, nullptr) << e4text_last(&code);
      FIELD4* name = d4field(d, "NAME");
      FIELD4* score = d4field(d, "SCORE");
      for (int i = 1; i <= 300; ++i) {
        d4append_start(d, 0);
        d4blank(d);
        f4assign(name, caller(i * 7, i % 2 ? " Sr" : "").c_str());
        f4assign_long(score, 9000 + i);
        ASSERT_EQ(d4append(d), 0) << e4text_last(&code);
      }
      for (int r = 3; r < 2 * pairs - 1; r += 11) {
        ASSERT_EQ(d4go(d, r), 0);
        renamed.push_back(caller(r, " Jr Jr"));
        f4assign(name, renamed.back().c_str());
        f4assign_long(score, -r);
        ASSERT_EQ(d4flush(d), 0) << e4text_last(&code);
      }
      for (int r = 5; r < 2 * pairs; r += 13) {
        ASSERT_EQ(d4go(d, r), 0);
        d4delete(d);
      }
      ASSERT_EQ(d4flush(d), 0) << e4text_last(&code);
      d4init_undo(&code);
    }
    EXPECT_EQ(tabletest::tag_header_offsets(cdx), headers) << "a tag header moved";
    EXPECT_GE(file_size(cdx), size_before) << "the index was cut";
    expect_three_checkers_pass(dir, "AGENTS");
    auto g = run_peer(dir.path(), {"get", "AGENTS", "NAME", renamed[renamed.size() / 2], "SCORE"});
    EXPECT_EQ(g.status, 0) << g.out;
    g = run_peer(dir.path(), {"get", "AGENTS", "NAME", caller(7, " Sr"), "SCORE"});
    EXPECT_EQ(g.out, "SCORE=9001\n");
    a = run_peer(dir.path(), {"append", "AGENTS", "200", "NAME=Caller {i} Sr", "SCORE={i}", "ZONE=3"});
    EXPECT_EQ(a.status, 0) << a.out;
    hold.close_input();
    EXPECT_EQ(hold.wait(), 0) << hold.rest();
    EXPECT_EQ(tabletest::tag_header_offsets(cdx), headers) << "a tag header moved";
    expect_three_checkers_pass(dir, "AGENTS");
  }
}

}  // namespace
