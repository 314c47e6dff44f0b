// One table on a GlusterFS volume shared by two hosts: a game directory
// built on one host checks clean on the other, two programs on two hosts taking turns each see
// the other's last write (read under its lock or without it), eight programs on two hosts append, change keys
// and write memos without losing or doubling a record, and a host cut off
// from the file server or killed whole costs only its own step in flight.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/fixture/temp_dir.h"
#include "tests/hosts/bed.h"

using hosts::Bed;
using hosts::Job;

namespace {

Bed* bed = nullptr;

class HostsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { bed = new Bed(2); }
  static void TearDownTestSuite() {
    delete bed;
    bed = nullptr;
  }
  void SetUp() override {
    HOSTS_NEED_BED(bed);
  }
  // A table of this test's own on the volume, as host sees it.
  std::string table(const std::string& host) const {
    return bed->mount(host) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/AGENTS";
  }
  void make_table() {
    std::string folder = table("h1").substr(0, table("h1").rfind('/'));
    ASSERT_EQ(bed->run("h1", {"mkdir", "-p", folder}), 0);
    std::string out;
    ASSERT_EQ(bed->run("h1", {HOSTS_WORKER, "create", table("h1")}, &out), 0) << out;
  }
  // Every checker on the table: the store's (xbase-check), Harbour's.
  void expect_checkers_clean(const std::string& host) {
    std::string out;
    EXPECT_EQ(bed->run(host, {XBASE_CHECK, table(host)}, &out), 0) << out;
    if (std::string(XBASE_PEER).empty() || access(XBASE_PEER, X_OK) != 0) return;
    EXPECT_EQ(bed->run(host, {XBASE_PEER, "verify", table(host)}, &out), 0) << out;
  }
  // name -> (score, memo right) of every record.
  std::map<std::string, std::pair<long, bool>> dump(const std::string& host) {
    std::string out;
    EXPECT_EQ(bed->run(host, {HOSTS_WORKER, "dump", table(host)}, &out), 0) << out;
    std::map<std::string, std::pair<long, bool>> rows;
    std::istringstream in(out);
    std::string name, memo;
    long score = 0;
    while (in >> name >> score >> memo) {
      EXPECT_EQ(rows.count(name), 0u) << name << " is in the table twice";
      rows[name] = {score, memo == "memo-ok"};
    }
    return rows;
  }
};

// What a soak worker said it had written: every record appended, and the
// last score it gave each.
struct Acks {
  std::map<std::string, long> last;
  void read(const std::string& out) {
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream l(line);
      std::string kind, name;
      long v = 0;
      l >> kind >> name;
      if (kind == "A") last.emplace(name, 0);
      if (kind == "C" && (l >> v)) last[name] = v;
    }
  }
};

// Each acknowledged record is there once, with at least its last
// acknowledged score (one more only where a change was in flight) and its
// own memo.
void expect_all_there(const Acks& acks, const std::map<std::string, std::pair<long, bool>>& rows) {
  for (auto& [name, score] : acks.last) {
    auto it = rows.find(name);
    if (it == rows.end()) {
      ADD_FAILURE() << name << " was written and is gone";
      continue;
    }
    EXPECT_GE(it->second.first, score) << name;
    EXPECT_LE(it->second.first, score + 1) << name;
    EXPECT_TRUE(it->second.second) << name << " has another record's memo";
  }
}

std::string last_lines(const std::string& out) { return out.size() > 600 ? "..." + out.substr(out.size() - 600) : out; }

int soak_seconds() {
  const char* s = std::getenv("XYBOR_SOAK_SECONDS");
  return s && std::atoi(s) > 0 ? std::atoi(s) : 150;
}

TEST_F(HostsTest, AGameDirectoryBuiltOnTheVolumeChecksCleanOnTheOtherHost) {
  std::string game = table("h1").substr(0, table("h1").rfind('/')) + "/game", out;
  ASSERT_EQ(bed->run("h1", {XYBOR_DATA, "build", game}, &out), 0) << out;
  std::string there = table("h2").substr(0, table("h2").rfind('/')) + "/game";
  for (const char* t : {"PLAYERS", "MESSAGE", "TALK", "ZONE"})
    EXPECT_EQ(bed->run("h2", {XBASE_CHECK, there + "/" + t}, &out), 0) << t << ": " << out;
}

TEST_F(HostsTest, TwoProgramsOnTwoHostsTakingTurnsEachSeeTheOthersLastWrite) {
  make_table();
  // Read under the record's lock, then (the score going on from there) as
  // the zone's walk reads others' records: without it.
  struct Case {
    const char* how;
    std::vector<std::string> extra;
  } cases[] = {{"locked", {}}, {"whole", {"whole"}}};
  const int rounds = 300;
  int until = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    until += 2 * rounds;
    auto args = [&](const std::string& host, const char* parity) {
      std::vector<std::string> v{HOSTS_WORKER, "turns", table(host), parity, std::to_string(until / 2)};
      v.insert(v.end(), c.extra.begin(), c.extra.end());
      return v;
    };
    Job a(*bed, "h1", args("h1", "0"));
    Job b(*bed, "h2", args("h2", "1"));
    EXPECT_EQ(a.wait(180), 0) << a.output();
    EXPECT_EQ(b.wait(30), 0) << b.output();
    EXPECT_EQ(a.output(), "T " + std::to_string(until) + "\n");
    EXPECT_EQ(b.output(), "T " + std::to_string(until) + "\n");
  }
  expect_checkers_clean("h2");
}

TEST_F(HostsTest, AnAppendRightAfterAnotherHostsLandsOnARecordOfItsOwn) {
  make_table();
  // h2 has the table open (its client has seen the file's size) when h1
  // appends; h2 appends at once after.
  const std::string go = fixture::make_temp_dir("go") + "/go";
  Job late(*bed, "h2", {HOSTS_WORKER, "append", table("h2"), "LATE", go});
  for (int i = 0; i < 600 && late.output().find("R ") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(late.output(), "R 1\n");
  std::string out;
  ASSERT_EQ(bed->run("h1", {HOSTS_WORKER, "append", table("h1"), "EARLY"}, &out), 0) << out;
  EXPECT_EQ(out, "A EARLY 2\n");
  { std::ofstream(go.c_str()).put('1'); }
  EXPECT_EQ(late.wait(60), 0) << late.output();
  EXPECT_EQ(late.output(), "R 1\nA LATE 3\n");
  auto rows = dump("h1");
  EXPECT_EQ(rows.size(), 3u);
  for (const char* name : {"EARLY", "LATE"}) EXPECT_TRUE(rows.count(name) && rows[name].second) << name;
  expect_checkers_clean("h1");
  std::filesystem::remove_all(std::filesystem::path(go).parent_path());
}

TEST_F(HostsTest, EightProgramsOnTwoHostsLoseDoubleAndMisindexNothing) {
  make_table();
  std::vector<std::unique_ptr<Job>> jobs;
  for (int id = 1; id <= 8; ++id) {
    std::string host = id <= 4 ? "h1" : "h2";
    jobs.push_back(std::make_unique<Job>(
        *bed, host,
        std::vector<std::string>{HOSTS_WORKER, "soak", table(host), std::to_string(id), std::to_string(soak_seconds())}));
  }
  Acks acks;
  for (auto& j : jobs) {
    EXPECT_EQ(j->wait(soak_seconds() + 120), 0) << last_lines(j->output());
    acks.read(j->output());
  }
  EXPECT_GT(acks.last.size(), 8u);
  auto rows = dump("h2");
  EXPECT_EQ(rows.size(), acks.last.size() + 1);  // and the turns record
  expect_all_there(acks, rows);
  // Both checkers through one host's mount, the store's own through the other's.
  expect_checkers_clean("h2");
  std::string out;
  EXPECT_EQ(bed->run("h1", {XBASE_CHECK, table("h1")}, &out), 0) << out;
}

// Runs two soaks on each host; after five seconds `fault` strikes h1.
// h2's programs play to their end, h1's end within a bounded time, and
// once h1 is back every whole step of both is in the table.
void fault_on_h1(HostsTest* t, const std::function<void()>& fault, const std::function<void()>& after,
                 const std::function<std::string(const std::string&)>& table,
                 const std::function<std::map<std::string, std::pair<long, bool>>()>& dump) {
  std::vector<std::unique_ptr<Job>> cut_jobs, on_jobs;
  for (int id = 1; id <= 2; ++id)
    cut_jobs.push_back(std::make_unique<Job>(
        *bed, "h1", std::vector<std::string>{HOSTS_WORKER, "soak", table("h1"), std::to_string(id), "300"}));
  for (int id = 3; id <= 4; ++id)
    on_jobs.push_back(std::make_unique<Job>(
        *bed, "h2", std::vector<std::string>{HOSTS_WORKER, "soak", table("h2"), std::to_string(id), "25"}));
  std::this_thread::sleep_for(std::chrono::seconds(5));
  fault();
  Acks acks;
  for (auto& j : on_jobs) {
    EXPECT_EQ(j->wait(120), 0) << last_lines(j->output());
    acks.read(j->output());
  }
  for (auto& j : cut_jobs) {
    // ended by the fault well before its 300 seconds
    EXPECT_NE(j->wait(90), 0) << last_lines(j->output());
    acks.read(j->output());
  }
  after();
  (void)t;
  auto rows = dump();
  expect_all_there(acks, rows);
  // at most the one step in flight of each program on h1 is more
  EXPECT_LE(rows.size(), acks.last.size() + 1 + 2);
}

TEST_F(HostsTest, AHostCutOffFromTheFileServerEndsItsProgramsAndTheOtherPlaysOn) {
  make_table();
  fault_on_h1(
      this, [] { bed->cut("h1"); }, [] { bed->heal("h1"); },
      [this](const std::string& h) { return table(h); }, [this] { return dump("h2"); });
  std::this_thread::sleep_for(std::chrono::seconds(2));
  expect_checkers_clean("h1");
  expect_checkers_clean("h2");
}

TEST_F(HostsTest, AHostKilledWholeCostsOnlyItsStepsInFlight) {
  make_table();
  fault_on_h1(
      this, [] { bed->kill_all("h1"); }, [] {},
      [this](const std::string& h) { return table(h); }, [this] { return dump("h2"); });
  expect_checkers_clean("h1");
  expect_checkers_clean("h2");
}

}  // namespace
