// The files themselves: who owns what the store makes and replaces, with
// what permissions, what a killed pack leaves behind, and a header whose
// record count has fallen behind the records in the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/table/d4.h"
#include "platform/table/verify.h"
#include "tests/table/fixture.h"

using tabletest::AgentTable;
using fixture::TempDir;

namespace {

namespace fs = std::filesystem;

struct stat stat_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st;
}

std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().string());
  return out;
}

void make_agents(const std::string& path, int n, bool with_memo = true) {
  CODE4 code;
  d4init(&code);
  DATA4* d = AgentTable::create(&code, path, with_memo);
  for (int i = 0; i < n; ++i) AgentTable::append(d, "A" + std::to_string(i), i, i % 5, with_memo ? "memo" : nullptr);
  d4init_undo(&code);
}

// Deletes every other record and packs the table.
void delete_half_and_pack(const std::string& path) {
  CODE4 code;
  d4init(&code);
  DATA4* d = d4open(&code, path.c_str());
  ASSERT_NE(d, nullptr) << e4text_last(&code);
  d4tag_select(d, nullptr);
  for (d4top(d); !d4eof(d); d4skip(d, 2)) d4delete(d);
  ASSERT_EQ(d4pack(d), 0) << e4text_last(&code);
  d4init_undo(&code);
}

std::vector<unsigned char> slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void set_header_count(const std::string& dbf, uint32_t count) {
  std::fstream f(dbf, std::ios::in | std::ios::out | std::ios::binary);
  char b[4] = {char(count), char(count >> 8), char(count >> 16), char(count >> 24)};
  f.seekp(4);
  f.write(b, 4);
}

uint32_t header_count(const std::string& dbf) {
  auto b = slurp(dbf);
  return b[4] | b[5] << 8 | b[6] << 16 | uint32_t(b[7]) << 24;
}

TEST(Files, NewFilesTakeTheDirectorysModeWhateverTheUmask) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0750);
  mode_t old = ::umask(0);
  make_agents(dir.file("agents"), 10);
  delete_half_and_pack(dir.file("agents"));
  ::umask(old);
  auto files = files_in(dir.path());
  EXPECT_EQ(files.size(), 4u);  // DBF, FPT, CDX and the index's change mark
  for (const std::string& f : files) EXPECT_EQ(stat_of(f).st_mode & 07777, 0640u) << f;
}

// A root maintenance run in a game directory that belongs to the BBS's
// user: whatever it makes or packs stays that user's.
TEST(Files, WhatRootMakesOrPacksInAnotherUsersDirectoryStaysThatUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to own files as another user";
  TempDir dir;
  const uid_t user = 65534;
  const gid_t group = 65534;
  ASSERT_EQ(::chown(dir.path().c_str(), user, group), 0);
  ::chmod(dir.path().c_str(), 0775);
  make_agents(dir.file("agents"), 10);
  for (const std::string& f : files_in(dir.path())) {
    EXPECT_EQ(stat_of(f).st_uid, user) << f;
    EXPECT_EQ(stat_of(f).st_gid, group) << f;
    EXPECT_EQ(stat_of(f).st_mode & 07777, 0664u) << f;
  }
  // A file the sysop gave another owner and mode keeps them through a pack.
  ASSERT_EQ(::chown(dir.file("AGENTS.DBF").c_str(), 1234, 4321), 0);
  ::chmod(dir.file("AGENTS.DBF").c_str(), 0604);
  delete_half_and_pack(dir.file("agents"));
  struct stat st = stat_of(dir.file("AGENTS.DBF"));
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 4321u);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(header_count(dir.file("AGENTS.DBF")), 5u);
}

// A pack that was killed leaves AGENTS.DBF.pack: the next pack starts from
// the table, whatever the leftover holds or points to.
TEST(Files, APackNeverUsesWhatAKilledPackLeft) {
  TempDir dir;
  make_agents(dir.file("agents"), 20, false);
  TempDir elsewhere;
  make_agents(elsewhere.file("stale"), 3, false);
  struct Leftover {
    const char* what;
    std::function<void()> make;
  } leftovers[] = {
      {"an older table", [&] { fs::copy_file(elsewhere.file("STALE.DBF"), dir.file("AGENTS.DBF.pack")); }},
      {"a link to another file",
       [&] { fs::create_symlink(elsewhere.file("STALE.DBF"), dir.file("AGENTS.DBF.pack")); }},
  };
  auto stale_before = slurp(elsewhere.file("STALE.DBF"));
  int live = 20;
  for (auto& l : leftovers) {
    SCOPED_TRACE(l.what);
    l.make();
    delete_half_and_pack(dir.file("agents"));
    live -= live / 2;
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.file("AGENTS.DBF.pack")))) << "the leftover is still there";
    EXPECT_EQ(slurp(elsewhere.file("STALE.DBF")), stale_before) << "the file the leftover named was changed";
    CODE4 code;
    d4init(&code);
    DATA4* d = d4open(&code, dir.file("agents").c_str());
    ASSERT_NE(d, nullptr) << e4text_last(&code);
    EXPECT_EQ(d4reccount(d), live);
    d4tag_select(d, d4tag(d, "NAME"));
    EXPECT_EQ(d4seek(d, "A19"), 0);
    d4init_undo(&code);
  }
}

// A DBF whose header counts fewer records than the file holds (restored
// from a backup beside newer files, or cut short by a killed writer) loses
// none of them: each can be read and sought, an append goes after the last,
// a pack keeps every live one, and the header is mended to count them all.
TEST(Files, AHeaderCountBelowTheRecordsInTheFileHidesNone) {
  for (uint32_t counted : {5u, 0u}) {
    SCOPED_TRACE("header count " + std::to_string(counted));
    TempDir dir;
    make_agents(dir.file("agents"), 6);
    set_header_count(dir.file("AGENTS.DBF"), counted);
    auto before = slurp(dir.file("AGENTS.DBF"));

    // A check reads without writing: it reports the count and mends nothing.
    xtable::CheckReport look;
    ASSERT_TRUE(xtable::check_table(dir.file("agents"), false, &look).ok());
    ASSERT_FALSE(look.problems.empty());
    EXPECT_NE(look.problems.front().find("counts " + std::to_string(counted) + " records, the file holds 6"),
              std::string::npos)
        << look.problems.front();
    EXPECT_EQ(slurp(dir.file("AGENTS.DBF")), before);

    CODE4 code;
    d4init(&code);
    DATA4* d = d4open(&code, dir.file("agents").c_str());
    ASSERT_NE(d, nullptr) << e4text_last(&code);
    EXPECT_EQ(header_count(dir.file("AGENTS.DBF")), 6u) << "the open did not mend the header";
    EXPECT_EQ(d4reccount(d), 6);
    d4tag_select(d, d4tag(d, "NAME"));
    ASSERT_EQ(d4seek(d, "A5"), 0);
    EXPECT_EQ(d4recno(d), 6);
    EXPECT_STREQ(f4memo_str(d4field(d, "NOTE")), "memo");
    AgentTable::append(d, "NEW", 1, 1);
    EXPECT_EQ(d4recno(d), 7);
    ASSERT_EQ(d4seek(d, "A5"), 0);
    d4delete(d);
    ASSERT_EQ(d4pack(d), 0);
    EXPECT_EQ(d4reccount(d), 6);
    std::set<std::string> names;
    d4tag_select(d, nullptr);
    for (d4top(d); !d4eof(d); d4skip(d, 1)) names.insert(f4str(d4field(d, "NAME")));
    EXPECT_EQ(names.size(), 6u);
    d4init_undo(&code);
    xtable::CheckReport after;
    ASSERT_TRUE(xtable::check_table(dir.file("agents"), false, &after).ok());
    for (auto& p : after.problems) ADD_FAILURE() << p;
  }
}

}  // namespace
