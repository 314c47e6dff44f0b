#include <gtest/gtest.h>

#include "sysop/rules.h"

namespace {

TEST(MaintenanceRules, IdleAgentsAndAgentsWithoutExperience) {
  struct agent_case {
    int month, day;
    long exper;
    game_date run;
    bool deleted;
  };
  const agent_case cases[] = {
      {2, 20, 500, {1996, 3, 25}, true},    // a month and more idle
      {2, 20, 500, {1996, 3, 19}, false},   // less than a month
      {1, 31, 500, {1996, 3, 1}, false},    // the day rule keeps it
      {12, 5, 500, {1996, 1, 5}, true},     // across the turn of the year
      {12, 5, 500, {1996, 1, 20}, true},
      {12, 5, 500, {1996, 1, 4}, false},
      {12, 5, 500, {1996, 2, 10}, false},   // February: the month is not below
      {3, 10, 500, {1996, 3, 25}, false},   // played this month
      {3, 10, 0, {1996, 3, 10}, true},      // no experience, whatever the date
      {3, 10, 1, {1996, 3, 10}, false},
      {5, 5, 500, {1994, 6, 5}, true},      // the year is not looked at
  };
  for (const agent_case& c : cases)
    EXPECT_EQ(agent_expired(c.month, c.day, c.exper, c.run), c.deleted)
        << c.month << "/" << c.day << " exper " << c.exper << " run " << c.run.month << "/"
        << c.run.day;
}

TEST(MaintenanceRules, NewestHundredMessagesStay) {
  EXPECT_EQ(messages_to_drop(130), 30);
  EXPECT_EQ(messages_to_drop(101), 1);
  EXPECT_EQ(messages_to_drop(100), 0);
  EXPECT_EQ(messages_to_drop(0), 0);
}

TEST(MaintenanceRules, NewsOfTodayAndTheTwoDaysBefore) {
  struct news_case {
    int news_day, today;
    bool deleted;
  };
  const news_case cases[] = {
      {1, 1, false},  {28, 1, false}, {31, 1, false},  // the 1st deletes nothing
      {1, 2, false},  {2, 2, false},  {30, 2, true},
      {8, 10, false}, {9, 10, false}, {10, 10, false}, {7, 10, true},
      {1, 10, true},  {11, 10, true}, {25, 10, true},
  };
  for (const news_case& c : cases)
    EXPECT_EQ(news_expired(c.news_day, c.today), c.deleted)
        << "news of the " << c.news_day << " on the " << c.today;
}

TEST(GameMode, TwoIsLongAnythingElseShort) {
  EXPECT_EQ(game_mode_of(2), 2);
  EXPECT_EQ(game_mode_of(1), 1);
  EXPECT_EQ(game_mode_of(0), 1);
  EXPECT_EQ(game_mode_of(-3), 1);
  EXPECT_EQ(game_mode_of(7), 1);
}

}  // namespace
