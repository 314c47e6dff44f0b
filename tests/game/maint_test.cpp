// The maintenance run on a game directory: what it deletes, what it packs,
// the date it records, and its exit code.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "tests/fixture/game_dir.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

TEST(Maintenance, DeletesPacksAndReturnsZero) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  struct agent_case {
    const char* name;
    const char* month;
    const char* day;
    const char* exper;
    bool kept;
  };
  const agent_case agents[] = {
      {"Idle Since February", "2", "20", "500", false},
      {"Played In February", "2", "26", "500", true},
      {"Played This Month", "3", "1", "500", true},
      {"No Experience", "3", "25", "0", false},
      // December agents go only in January; the year is not looked at.
      {"Played In December", "12", "5", "800", true},
  };
  for (const agent_case& a : agents)
    game_fixture::add_agent(dir, a.name, std::string(a.name).substr(0, 12),
                            {{"p_month", a.month}, {"p_day", a.day}, {"p_exper", a.exper},
                             {"p_node", "4"}});
  for (int i = 1; i <= 130; ++i)
    game_fixture::add_records(dir, "message", 1, {{"m_from", "n" + std::to_string(i)}, {"m_type", "1"}});
  for (const char* day : {"22", "23", "24", "25", "26", "1"})
    game_fixture::add_records(dir, "news", 1, {{"n_day", day}, {"n_news", day}});
  game_fixture::add_records(dir, "phone", 5, {{"c_from", "Anna"}});
  game_fixture::set_records(dir, "maint", {{"m_year", "1996"}, {"m_month", "3"}, {"m_day", "24"}});

  game_fixture::Play play;
  play.date = "19960325";
  PtyProgram run(game_fixture::maint_run(dir, play));
  ASSERT_TRUE(run.wait_for("previous run")) << run.last_failure();
  EXPECT_EQ(run.wait_exit(), 0);
  EXPECT_TRUE(run.screen().contains("3/24/1996")) << run.screen().dump();
  // What the shell prints next starts on the row below the report.
  EXPECT_EQ(run.screen().cursor_row(), 13) << run.screen().dump();
  EXPECT_EQ(run.screen().cursor_col(), 1) << run.screen().dump();

  auto left = game_fixture::read_agents(dir);
  std::set<std::string> names;
  for (const auto& a : left) {
    EXPECT_FALSE(a.deleted);
    EXPECT_EQ(a.num("p_node"), 0) << a.text("p_name");
    names.insert(a.text("p_name"));
  }
  for (const agent_case& a : agents) EXPECT_EQ(names.count(a.name), a.kept ? 1u : 0u) << a.name;

  auto messages = game_fixture::read_records(dir, "message");
  ASSERT_EQ(messages.size(), 100u);
  EXPECT_EQ(messages.front().text("m_from"), "n31");
  EXPECT_EQ(messages.back().text("m_from"), "n130");

  std::set<long> news_days;
  for (const auto& n : game_fixture::read_records(dir, "news")) news_days.insert(n.num("n_day"));
  EXPECT_EQ(news_days, (std::set<long>{23, 24, 25}));

  EXPECT_EQ(game_fixture::record_count(dir, "phone"), 0);

  auto maint = game_fixture::read_records(dir, "maint");
  ASSERT_FALSE(maint.empty());
  EXPECT_EQ(maint[0].num("m_year"), 1996);
  EXPECT_EQ(maint[0].num("m_month"), 3);
  EXPECT_EQ(maint[0].num("m_day"), 25);
}

// A root run (the sysop's cron) in a game directory that belongs to the
// BBS's user: every table it packs and the log it writes stay that user's,
// so the next call as that user can still write them.
TEST(Maintenance, RunAsRootLeavesEveryFileWithItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as root in another user's directory";
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::add_agent(dir, "Stays", "Stays", {{"p_month", "10"}, {"p_day", "20"}, {"p_exper", "500"}});
  game_fixture::add_agent(dir, "Idle", "Idle", {{"p_month", "1"}, {"p_day", "2"}, {"p_exper", "500"}});
  const uid_t user = 65534;
  const gid_t group = 65534;
  for (auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
    ASSERT_EQ(::lchown(e.path().c_str(), user, group), 0) << e.path();
  ASSERT_EQ(::chown(dir.path().c_str(), user, group), 0);
  std::filesystem::remove(dir.file("DOOR.LOG"));
  PtyProgram run(game_fixture::maint_run(dir));
  EXPECT_EQ(run.wait_exit(), 0);
  ASSERT_TRUE(std::filesystem::exists(dir.file("DOOR.LOG")));
  for (auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
    struct stat st;
    ASSERT_EQ(::lstat(e.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, user) << e.path() << " is no longer the BBS user's";
    EXPECT_EQ(st.st_gid, group) << e.path();
  }
  EXPECT_EQ(game_fixture::read_agents(dir).size(), 1u);
}

// A players table whose header counts fewer agents than the file holds
// (a DBF restored from a backup beside newer files): the run keeps them all.
TEST(Maintenance, KeepsAgentsTheTableHeaderDoesNotCount) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  for (const char* name : {"Anna Berg", "Cora Lind", "Egon Falk"})
    game_fixture::add_agent(dir, name, std::string(name).substr(0, 4), {{"p_month", "10"}, {"p_day", "20"}, {"p_exper", "500"}});
  {
    std::fstream dbf(dir.file("PLAYERS.DBF"), std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(dbf);
    dbf.seekp(4);
    dbf.write("\0\0\0\0", 4);  // the header counts no agent at all
  }
  PtyProgram run(game_fixture::maint_run(dir));
  EXPECT_EQ(run.wait_exit(), 0);
  std::set<std::string> names;
  for (const auto& a : game_fixture::read_agents(dir)) names.insert(a.text("p_name"));
  EXPECT_EQ(names, (std::set<std::string>{"Anna Berg", "Cora Lind", "Egon Falk"}));
}

TEST(Maintenance, PacksAgentsDeletedDuringTheDay) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::add_agent(dir, "Stays", "Stays", {{"p_month", "10"}, {"p_day", "20"}});
  game_fixture::add_agent(dir, "Terminated", "Gone", {{"p_month", "10"}, {"p_day", "20"}});
  ASSERT_TRUE(game_fixture::mark_deleted(dir, "players", 2));
  PtyProgram run(game_fixture::maint_run(dir));
  EXPECT_EQ(run.wait_exit(), 0);
  auto left = game_fixture::read_agents(dir);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].text("p_name"), "Stays");
}

TEST(Maintenance, ShowsNoLoginAndTouchesNoPosition) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::add_agent(dir, "Anna Berg", "Anna",
                          {{"p_month", "10"}, {"p_day", "21"}, {"p_zone", "33"}, {"p_position", "5"}});
  PtyProgram run(game_fixture::program(dir, {"MAINT", "ignored"}));
  EXPECT_EQ(run.wait_exit(), 0);
  EXPECT_FALSE(run.output().find("Any Key") != std::string::npos);
  auto agent = game_fixture::read_agent(dir, "Anna Berg");
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->num("p_zone"), 33);
  EXPECT_EQ(agent->num("p_position"), 5);
  // The log says the run began and that it ended.
  std::ifstream in(dir.file("DOOR.LOG"));
  std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t start = log.find("Start: local mode");
  ASSERT_NE(start, std::string::npos) << log;
  EXPECT_NE(log.find("End: the maintenance run is done, exit code 0", start), std::string::npos) << log;
}

}  // namespace

namespace {

TEST(Maintenance, EndsNamingTheTableWhileANodePlays) {
  game_fixture::GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::add_agent(dir, "Anna Berg", "Anna", {{"p_rank", "3"}, {"p_exper", "100"}});
  harness::PtyProgram game(game_fixture::local_play(dir, "Anna Berg"));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  // The text table is the first one the run needs for itself.
  harness::PtyProgram run(game_fixture::maint_run(dir));
  int code = run.wait_exit();
  EXPECT_NE(code, 0);
  EXPECT_NE(code, 10);
  EXPECT_NE(run.output().find("TALK"), std::string::npos) << run.output();
  // The message ends its line, so the sysop's shell starts on a fresh one.
  EXPECT_EQ(run.screen().cursor_col(), 1) << run.screen().dump();
  // It keeps within the 80 columns, broken between words: no row runs into
  // the last column, and the reason reads whole.
  std::string shown;
  for (int row = 1; row <= 24; ++row) {
    const std::string text = run.screen().row_text(row);
    EXPECT_LT(text.size(), 80u) << run.screen().dump();
    if (!text.empty()) shown += (shown.empty() ? "" : " ") + text;
  }
  EXPECT_NE(shown.find("TALK.DBF: in use by another program"), std::string::npos) << run.screen().dump();
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10);
  // Nothing of the agents was touched: the run stopped before them.
  EXPECT_EQ(game_fixture::read_agents(dir).size(), 1u);
}

}  // namespace
