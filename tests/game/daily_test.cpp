// The daily refresh across a change of date (through the clock seam), with
// the bank interest, and a tester's refresh at every login.
#include <gtest/gtest.h>

#include "tests/fixture/game_dir.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

// Logs in, notes whether the interest line showed, quits from the map.
bool login_and_quit(const GameDir& dir, const game_fixture::Play& play, std::string* interest) {
  // Play carries the scripted date, so the login happens on the day the test chose. The caller is
  // fixed, so a test must have stored an agent named Anna Berg first.
  PtyProgram game(game_fixture::local_play(dir, "Anna Berg", play));
  // Cleared first because a test may reuse the string for a second login; an empty string
  // afterwards means that this login showed no interest line.
  interest->clear();
  // The bound ends a login that never reaches the map: after 12 screens the loop gives up and the
  // function returns false.
  for (int step = 0; step < 12; ++step) {
    game.wait_reply();
    const harness::Screen& s = game.screen();
    // The line is copied before a key is typed, since the key that ends the pause also moves the
    // screen on.
    if (s.contains("bank interest")) *interest = s.row_text(17);
    if (game_fixture::login_pause(s)) {
      game.type(" ");
      continue;
    }
    if (s.contains("Gleckles:")) break;
  }
  if (!game.screen().contains("Gleckles:")) return false;
  game.type("Q");
  return game.wait_exit() == 10;
}

struct refresh_case {
  const char* name;
  const char* stored_date;  // YYYYMMDD of the last refresh
  const char* login_date;
  bool tester;
  bool refreshed;
};

// SameDayOtherMonth and SameDayOtherYear keep the day at 21 and change one other part of the date,
// so a comparison of p_day alone would miss the refresh. SameDay and TesterSameDay share their
// dates and differ only in the tester flag.
const refresh_case refreshes[] = {
    {"NextDay", "19951020", "19951021", false, true},
    {"SameDay", "19951021", "19951021", false, false},
    {"SameDayOtherMonth", "19950921", "19951021", false, true},
    {"SameDayOtherYear", "19941021", "19951021", false, true},
    {"TesterSameDay", "19951021", "19951021", true, true},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const refresh_case& c, std::ostream* os) { *os << c.name; }

class DailyRefresh : public testing::TestWithParam<refresh_case> {};

TEST_P(DailyRefresh, AllowancesAndInterestOncePerDay) {
  const refresh_case& c = GetParam();
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  if (c.tester) dir.config({"Tester Anna Berg"});
  std::string stored = c.stored_date;
  // The allowances start below what a refresh gives and p_flag5 starts at 1, so both a refresh and
  // its absence show in the record. The date is stored in three fields: "19951020" is cut into
  // 1995, 10 and 20.
  game_fixture::add_agent(dir, "Anna Berg", "Anna",
                          {{"p_rank", "3"},
                           {"p_exper", "5000"},
                           {"p_shares", "1000"},
                           {"p_battle", "3"},
                           {"p_flag3a", "0"},
                           {"p_traplim", "0"},
                           {"p_quota", "2"},
                           {"p_flag5", "1"},
                           {"p_year", stored.substr(0, 4)},
                           {"p_month", stored.substr(4, 2)},
                           {"p_day", stored.substr(6, 2)}});
  game_fixture::Play play;
  play.date = c.login_date;
  std::string interest;
  ASSERT_TRUE(login_and_quit(dir, play, &interest));
  auto agent = game_fixture::read_agent(dir, "Anna Berg");
  ASSERT_TRUE(agent);
  if (c.refreshed) {
    EXPECT_EQ(interest, "You have earned 149 gleckles in bank interest.");
    EXPECT_EQ(agent->num("p_shares"), 1149);
    // The shipped game mode is read from `maint`; both modes give more
    // than the stored values.
    EXPECT_GE(agent->num("p_battle"), 10);
    // The lower bounds 10, 3 and 1 are the smaller allowances that GameModeDecidesTheAllowances
    // expects, so they hold in either mode.
    EXPECT_GE(agent->num("p_flag3a"), 3);
    EXPECT_GE(agent->num("p_traplim"), 1);
    EXPECT_EQ(agent->num("p_quota"), 30);
    EXPECT_EQ(agent->num("p_flag5"), 0);
    // Joins the three fields into one number for the comparison: 1995 * 10000 + 10 * 100 + 21 =
    // 19951021.
    EXPECT_EQ(agent->num("p_year") * 10000 + agent->num("p_month") * 100 + agent->num("p_day"),
              std::stol(c.login_date));
  } else {
    EXPECT_EQ(interest, "");
    EXPECT_EQ(agent->num("p_shares"), 1000);
    EXPECT_EQ(agent->num("p_battle"), 3);
    EXPECT_EQ(agent->num("p_quota"), 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Login, DailyRefresh, testing::ValuesIn(refreshes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DailyRefresh, TesterEarnsInterestAtEveryLogin) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  dir.config({"Tester Someone Else", "Tester Anna Berg"});
  game_fixture::add_agent(dir, "Anna Berg", "Anna", {{"p_rank", "3"}, {"p_shares", "1000"}});
  std::string interest;
  ASSERT_TRUE(login_and_quit(dir, {}, &interest));
  // Both logins use Play's default date, so the second one falls on the day of the first and only
  // the tester's rule can bring interest again. It is 172 and not 149 because the first interest
  // already stands in p_shares.
  EXPECT_EQ(interest, "You have earned 149 gleckles in bank interest.");
  ASSERT_TRUE(login_and_quit(dir, {}, &interest));
  EXPECT_EQ(interest, "You have earned 172 gleckles in bank interest.");
  EXPECT_EQ(game_fixture::read_agent(dir, "Anna Berg")->num("p_shares"), 1149 + 172);
}

TEST(DailyRefresh, GameModeDecidesTheAllowances) {
  struct mode_case {
    const char* stored;
    long battles, challenges, traps, stored_after;
  };
  // Mode 0 gives the allowances of mode 1 and is expected to be stored back as 1.
  const mode_case modes[] = {{"2", 20, 5, 3, 2}, {"1", 10, 3, 1, 1}, {"0", 10, 3, 1, 1}};
  for (const mode_case& m : modes) {
    SCOPED_TRACE(m.stored);
    GameDir dir;
    ASSERT_TRUE(dir.ok()) << dir.error();
    game_fixture::set_records(dir, "maint", {{"m_flag1b", m.stored}});
    // The year 1990 lies before the scripted date, which forces the refresh without a Tester line.
    game_fixture::add_agent(dir, "Anna Berg", "Anna",
                            {{"p_rank", "3"}, {"p_year", "1990"}, {"p_battle", "0"}});
    std::string interest;
    ASSERT_TRUE(login_and_quit(dir, {}, &interest));
    auto agent = game_fixture::read_agent(dir, "Anna Berg");
    EXPECT_EQ(agent->num("p_battle"), m.battles);
    EXPECT_EQ(agent->num("p_flag3a"), m.challenges);
    EXPECT_EQ(agent->num("p_traplim"), m.traps);
    EXPECT_EQ(game_fixture::read_records(dir, "maint").at(0).num("m_flag1b"), m.stored_after);
  }
}

}  // namespace
