/*
 * Checks how tester_config builds the list of testers and how is_tester ranks the current caller,
 * whose name it takes from the global od_control: 2 for the first tester listed, 1 for later ones,
 * 0 for others.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/door/od.h"
#include "share/tester.h"

namespace {

class Testers : public testing::Test {
 protected:
  // The list outlives a single test, so it is emptied on both sides.
  void SetUp() override { tester_clear(); }
  void TearDown() override { tester_clear(); }
  static void caller(const char* name) {
    // strncpy fills the rest with zeros, so a short name leaves nothing of a longer one before it.
    std::strncpy(od_control.user_name, name, sizeof od_control.user_name - 1);
  }
};

TEST_F(Testers, EmptyByDefault) {
  caller("Sysop");
  EXPECT_EQ(tester_count(), 0);
  EXPECT_EQ(is_tester(), 0);
}

TEST_F(Testers, FirstIsChiefOthersAreTestersNamesCompareExactly) {
  ASSERT_TRUE(tester_config("Tester", "Anna Berg"));
  ASSERT_TRUE(tester_config("TESTER", "Bo Lind"));
  ASSERT_TRUE(tester_config("tester", "Cy   "));
  struct who {
    const char* name;
    int expected;
  };
  const who callers[] = {{"Anna Berg", 2}, {"Bo Lind", 1}, {"Cy", 1},
                         {"anna berg", 0}, {"Anna", 0},    {"Anna Berg2", 0}, {"", 0}};
  for (const who& w : callers) {
    caller(w.name);
    EXPECT_EQ(is_tester(), w.expected) << "'" << w.name << "'";
  }
}

TEST_F(Testers, OtherKeywordsAndEmptyNamesAreNotTesters) {
  EXPECT_FALSE(tester_config("Testers", "Anna"));
  EXPECT_FALSE(tester_config("SysopName", "Anna"));
  // The keyword is recognised, hence true, but a blank name adds nobody.
  EXPECT_TRUE(tester_config("Tester", "   "));
  EXPECT_EQ(tester_count(), 0);
}

TEST_F(Testers, LongNameIsCutToTheKitsNameWidth) {
  std::string longname(60, 'x');
  tester_config("Tester", longname.c_str());
  // Only the first 35 of the 60 characters are kept.
  caller(std::string(35, 'x').c_str());
  EXPECT_EQ(is_tester(), 2);
}

}  // namespace
