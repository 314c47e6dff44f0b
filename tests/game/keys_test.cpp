// Keys of the command loop on the zone map: the life reload, the help, and
// the keys only the chief tester has.
#include <gtest/gtest.h>

#include "tests/fixture/game_dir.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

// Capsules and life are text because add_agent stores text values; the results are numbers to
// compare with Agent::num.
struct reload_case {
  const char* name;
  const char* capsules;
  const char* life;
  long life_after, capsules_after;
  const char* shown;  // the refusal, "" for a reload
};

// With a maximum of 10, a reload uses the smaller of the capsules held and the life missing. Life
// 5 with 7 capsules uses 5 and leaves 2; with 3 capsules it uses all 3 and reaches 8. The two
// refusals leave both values as they were.
const reload_case reloads[] = {
    {"CapsulesCoverAll", "7", "5", 10, 2, ""},
    {"CapsulesCoverPart", "3", "5", 8, 0, ""},
    {"CapsulesCoverExactly", "5", "5", 10, 0, ""},
    {"NoCapsules", "0", "5", 5, 0, "no life capsules"},
    {"LifeFull", "4", "10", 10, 4, "already at its maximum"},
};

void PrintTo(const reload_case& c, std::ostream* os) { *os << c.name; }

class LifeReload : public testing::TestWithParam<reload_case> {};

TEST_P(LifeReload, UsesCapsulesUpToTheMaximum) {
  const reload_case& c = GetParam();
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::add_agent(dir, "Lu Life", "Lu",
                          {{"p_rank", "6"},
                           {"p_exper", "30000"},
                           {"p_lifecaps", c.capsules},
                           {"p_life", c.life},
                           {"p_maxlife", "10"}});
  PtyProgram game(game_fixture::local_play(dir, "Lu Life"));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  game.type("l");
  // A refusal appears in row 21 and waits for a key. The row must be empty after that key, so that
  // the message does not stay over the map.
  if (*c.shown != '\0') {
    ASSERT_TRUE(game.wait_for(c.shown)) << game.last_failure();
    EXPECT_NE(game.screen().row_text(21).find(c.shown), std::string::npos) << game.screen().dump();
    ASSERT_TRUE(game.wait_for("Any Key")) << game.last_failure();
    game.type(" ");
    ASSERT_TRUE(game.wait_reply());
    EXPECT_EQ(game.screen().row_text(21), "") << game.screen().dump();
  } else {
    char shown[16];
    // The life is padded to three places: 8 is looked for as "  8/ 10" and 10 as " 10/ 10".
    std::snprintf(shown, sizeof shown, "%3ld/ 10", c.life_after);
    ASSERT_TRUE(game.wait_for(shown)) << game.last_failure();
  }
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10);
  // The record is read after the exit, so it shows what was stored and not only what the screen
  // displayed.
  auto agent = game_fixture::read_agent(dir, "Lu Life");
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->num("p_life"), c.life_after);
  EXPECT_EQ(agent->num("p_lifecaps"), c.capsules_after);
}

INSTANTIATE_TEST_SUITE_P(Keys, LifeReload, testing::ValuesIn(reloads),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Keys, HelpShowsTheHandbookThenTheMapAgain) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::add_agent(dir, "Lu Life", "Lu", {{"p_rank", "6"}, {"p_exper", "30000"}});
  PtyProgram game(game_fixture::local_play(dir, "Lu Life"));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  game.type("?");
  ASSERT_TRUE(game.wait_for("HANDBOOK")) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  // It starts at the top of the screen, so the first screenful stands whole
  // above its pause.
  EXPECT_NE(game.screen().row_text(1).find("HANDBOOK"), std::string::npos) << game.screen().dump();
  // The handbook pauses at each screenful; every pause and the last
  // "Any Key..." take a key.
  for (int i = 0; i < 8 && !game.screen().contains("Gleckles:"); ++i) {
    // The map is looked for again after the wait, because it may have arrived meanwhile; a Return
    // typed then would go to the command loop and not to the handbook.
    game.wait_reply();
    if (!game.screen().contains("Gleckles:")) game.type("\r");
  }
  ASSERT_TRUE(game.wait_for("Gleckles:")) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  // The status text alone does not prove that the map was drawn again; this glyph does.
  EXPECT_EQ(game.screen().cell(4, 50).ch, U'☻') << game.screen().dump();
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10);
}

TEST(Keys, ListsOfTheChiefTesterOpenForNobodyElse) {
  struct who {
    const char* caller;
    bool chief;
  };
  // The chief is the caller on the first Tester line of the configuration below. Ty Tester, on the
  // second line, is refused like Al Agent, who is on none, so the order of those lines matters.
  const who callers[] = {{"Cy Chief", true}, {"Ty Tester", false}, {"Al Agent", false}};
  for (const who& w : callers) {
    SCOPED_TRACE(w.caller);
    GameDir dir;
    ASSERT_TRUE(dir.ok()) << dir.error();
    dir.config({"Tester Cy Chief", "Tester Ty Tester"});
    game_fixture::add_agent(dir, w.caller, "Me", {{"p_rank", "6"}, {"p_exper", "30000"}});
    PtyProgram game(game_fixture::local_play(dir, w.caller));
    ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
    for (char key : {'{', '}'}) {
      SCOPED_TRACE(key);
      ASSERT_TRUE(game.wait_reply());
      // Taken once the screen has settled, as the comparison covers the whole screen: for anyone
      // but the chief the key must change nothing at all.
      std::string before = game.screen().dump();
      game.type(std::string(1, key));
      ASSERT_TRUE(game.wait_reply());
      if (w.chief) {
        EXPECT_NE(game.screen().dump(), before);
        // The list ends with "Any Key..." and the map comes back.
        for (int i = 0; i < 6 && !game.screen().contains("Gleckles:"); ++i) {
          // The bound of 6 keys stops a list that never ends. The map must be back before the next
          // key is tried, since both keys belong to its command loop.
          game.type(" ");
          game.wait_reply();
        }
        ASSERT_TRUE(game.wait_for("Gleckles:")) << game.last_failure();
      } else {
        EXPECT_EQ(game.screen().dump(), before);
      }
    }
    game.type("Q");
    EXPECT_EQ(game.wait_exit(), 10);
  }
}

}  // namespace
