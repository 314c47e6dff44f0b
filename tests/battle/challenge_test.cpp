// Agent challenges in the real program: Ace meets Bo's figure on the zone
// map and fights it as Bo's record holds it (armour, zapper, life), sees
// both agents in the side panel, and every end writes one news line; Bo's
// record is never written. The random generator gives 450 every time, so
// randnum(n) is 1 for n = 25, 15, 6, 5 and 3 and randnum(4) is 3: Bo's
// figure walks straight up column 45 from row 10, one row a turn, and
// fires every turn (Ace's rank is above 1) three waves of "-" west along
// its middle row (Bo's Dash Zapper has strength 3: droid level 21).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/fixture/game_dir.h"
#include "tests/fixture/screen_text.h"
#include "tests/fixture/world.h"
#include "tests/harness/pty_program.h"

namespace {

using game_fixture::cells;
using game_fixture::GameDir;
using harness::PtyProgram;

const char* const kAce = "Ace Hunter";
const char* const kBo = "Bo Target";
constexpr int kZone = 5, kZoneLevel = 17;
constexpr int kRow = 9, kCol = 30;  // where both stand

// Both agents on the same square of an open zone, refreshed today, with no
// other event of the step due. Bo wears a level-5 arms piece and a level-2
// helmet, carries the Dash Zapper and has 1 life point left.
void add_agents(const GameDir& dir) {
  ASSERT_TRUE(world::write_zone(dir, kZone, world::open_zone()));
  const std::string zone = std::to_string(kZone);
  const std::string cell = std::to_string(world::zone_cell(kRow, kCol));
  game_fixture::add_agent(dir, kAce, "Ace",
                          {{"p_zone", zone}, {"p_position", cell}, {"p_rank", "6"}, {"p_exper", "30000"},
                           {"p_quota", "0"}, {"p_traplim", "0"}, {"p_flag4", "0"}, {"p_missflag", "0"}});
  game_fixture::add_agent(dir, kBo, "Bo",
                          {{"p_zone", zone}, {"p_position", cell}, {"p_rank", "7"}, {"p_exper", "41000"},
                           {"p_zapper", "52"}, {"p_arms", "16"}, {"p_head", "6"}, {"p_life", "1"},
                           {"p_gleckles", "777"}});
}

game_fixture::Play dice() {
  game_fixture::Play play;
  play.random = "450";
  return play;
}

// From the opening screen to the map, then a step standing still on Bo's
// square, and the challenge of the meeting taken.
bool challenge_bo(PtyProgram& game) {
  if (!game_fixture::known_agent(game) || !game.wait_reply()) return false;
  game.type("5");
  if (!game.wait_for("This is Agent Bo.")) return false;
  game.type("C");
  return game.wait_for("Unlimited") && game.wait_reply();
}

// Keys one at a time, each turn drawn before the next.
bool turns(PtyProgram& game, const std::string& keys) {
  for (char key : keys) {
    game.type(std::string(1, key));
    if (!game.wait_reply()) return false;
  }
  return true;
}

std::vector<game_fixture::Agent> news(const GameDir& dir) { return game_fixture::read_records(dir, "news"); }

std::string news_of(const std::string& how) {
  return "`b r`Ace `b y`challenged `b bl`Bo `b y`to a battle & " + how;
}

// Hangs up (nothing is paid for the night in the center) and reads the
// stored agent.
game_fixture::Agent hang_up_and_read(PtyProgram& game, const GameDir& dir, const char* name) {
  game.hang_up();
  EXPECT_EQ(game.wait_exit(), 10) << game.last_failure();
  auto agent = game_fixture::read_agent(dir, name);
  EXPECT_TRUE(agent.has_value());
  return agent.value_or(game_fixture::Agent{});
}

TEST(Challenge, BosStoredFigureIsTheOpponentAndItsDefeatPaysAndMakesTheNews) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  add_agents(dir);
  const auto bo_before = game_fixture::read_agent(dir, kBo);
  ASSERT_TRUE(bo_before);
  PtyProgram game(game_fixture::local_play(dir, kAce, dice()));
  ASSERT_TRUE(challenge_bo(game)) << game.last_failure();
  const harness::Screen& s = game.screen();

  // The panel: Ace above the separator, Bo below it, with Bo's stored life
  // and zapper; Bo's waves cost it nothing.
  EXPECT_EQ(s.cell(1, 55).ch, U'┌') << s.dump();
  EXPECT_EQ(s.cell(16, 78).ch, U'┘') << s.dump();
  EXPECT_EQ(s.cell(21, 54).ch, U'┘') << s.dump();
  EXPECT_EQ(s.cell(8, 55).ch, U'├') << s.dump();
  EXPECT_EQ(s.cell(8, 66).ch, U'─') << s.dump();
  EXPECT_EQ(s.cell(8, 78).ch, U'┤') << s.dump();
  EXPECT_EQ(cells(s, 2, 56, 3), "Ace") << s.dump();
  EXPECT_EQ(cells(s, 3, 56, 22), "Life:               10") << s.dump();
  EXPECT_EQ(cells(s, 4, 56, 22), "Weapon Damage:       1") << s.dump();
  EXPECT_EQ(cells(s, 5, 56, 22), "Waves:              25") << s.dump();
  EXPECT_EQ(cells(s, 9, 56, 3), "Bo ") << s.dump();
  EXPECT_EQ(cells(s, 10, 56, 22), "Life:                1") << s.dump();
  EXPECT_EQ(cells(s, 11, 56, 22), "Weapon Damage:       3") << s.dump();
  EXPECT_EQ(cells(s, 12, 56, 22), "Waves:       Unlimited") << s.dump();
  EXPECT_NE(s.row_text(22).find("BATTLE!"), std::string::npos) << s.dump();

  // Ace stands in the top-left; Bo's figure has taken its first step up
  // from row 10, column 45, in an agent's walking pose, in Bo's armour:
  // magenta arms, a cyan helmet, grey torso and legs.
  EXPECT_EQ(s.cell(2, 4).ch, U'☺') << s.dump();
  EXPECT_EQ(s.cell(3, 4).ch, U'♥') << s.dump();
  EXPECT_EQ(s.cell(10, 46).ch, U'♥') << s.dump();
  EXPECT_EQ(s.cell(9, 46).ch, U'☺') << s.dump();
  EXPECT_EQ(s.cell(11, 46).ch, U'│') << s.dump();
  for (auto [row, col] : {std::pair{9, 45}, {9, 47}, {10, 45}, {10, 47}})
    EXPECT_EQ(s.cell(row, col).attribute(), 5 * 16 + 15) << row << "," << col << "\n" << s.dump_colours();
  EXPECT_EQ(s.cell(9, 46).attribute(), 3 * 16 + 15) << s.dump_colours();
  for (auto [row, col] : {std::pair{10, 46}, {11, 45}, {11, 46}, {11, 47}})
    EXPECT_EQ(s.cell(row, col).attribute(), 7 * 16 + 15) << row << "," << col << "\n" << s.dump_colours();

  // Down four rows while Bo walks up: its volleys meet Ace's bare figure
  // on the third and fourth turn (three points each). Then a wave east
  // along row 7 hits Bo's bare legs, and its one life point is gone.
  ASSERT_TRUE(turns(game, "2222")) << game.last_failure();
  EXPECT_EQ(cells(s, 3, 56, 22), "Life:                4") << s.dump();
  game.type("3");
  ASSERT_TRUE(game.wait_for("AGENT DEFEATED: Earnings: 1356 gleckles & 2023 experience.")) << game.last_failure();
  EXPECT_NE(s.row_text(22).find("AGENT DEFEATED!"), std::string::npos) << s.dump();
  EXPECT_EQ(cells(s, 10, 56, 22), "Life:                0") << s.dump();
  game.type(" ");
  // Back on the zone map at the square of the meeting, the zone's own
  // danger again, one challenge less.
  ASSERT_TRUE(game.wait_for(world::danger_line(kZone, kZoneLevel))) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  EXPECT_TRUE(game_fixture::agent_at(game, kRow, kCol)) << s.dump();
  EXPECT_TRUE(s.contains("Challenges Remain:   4")) << s.dump();

  const auto ace = hang_up_and_read(game, dir, kAce);
  EXPECT_EQ(ace.num("p_flag3a"), 4);
  EXPECT_EQ(ace.num("p_gleckles"), 1356);
  EXPECT_EQ(ace.num("p_exper"), 32023);
  EXPECT_EQ(ace.num("p_life"), 4);
  EXPECT_EQ(ace.num("p_flag1a"), 2);
  EXPECT_EQ(ace.num("p_position"), world::zone_cell(kRow, kCol));
  const auto lines = news(dir);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text("n_news"), news_of("won."));
  EXPECT_EQ(lines[0].num("n_day"), 21);
  EXPECT_EQ(lines[0].num("n_month"), 10);
  EXPECT_EQ(lines[0].num("n_type"), 1);
  const auto bo_after = game_fixture::read_agent(dir, kBo);
  ASSERT_TRUE(bo_after);
  EXPECT_EQ(bo_after->fields, bo_before->fields);
}

// How a challenge can end besides a win: each writes its news line, uses
// one challenge of the day and leaves Bo's record as it was.
struct End {
  const char* name;
  std::vector<std::pair<std::string, std::string>> ace;
  std::string keys;       // after the challenge began
  const char* shown;      // what the end shows
  const char* next;       // the screen reached after a key
  const char* news;       // how the news line ends
  int module, zone;
  long gleckles, exper;
};

void PrintTo(const End& e, std::ostream* os) { *os << e.name; }

class ChallengeEnd : public ::testing::TestWithParam<End> {};

TEST_P(ChallengeEnd, WritesItsNewsLineAndUsesAChallenge) {
  const End& e = GetParam();
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  add_agents(dir);
  for (const auto& value : e.ace) ASSERT_TRUE(game_fixture::set_agent(dir, kAce, {value}));
  const auto bo_before = game_fixture::read_agent(dir, kBo);
  ASSERT_TRUE(bo_before);
  PtyProgram game(game_fixture::local_play(dir, kAce, dice()));
  ASSERT_TRUE(challenge_bo(game)) << game.last_failure();
  ASSERT_TRUE(turns(game, e.keys)) << game.last_failure();
  ASSERT_TRUE(game.wait_for(e.shown)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  game.type(" ");
  ASSERT_TRUE(game.wait_for(e.next)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  const auto ace = hang_up_and_read(game, dir, kAce);
  EXPECT_EQ(ace.num("p_flag3a"), 4);
  EXPECT_EQ(ace.num("p_flag1a"), e.module);
  EXPECT_EQ(ace.num("p_zone"), e.zone);
  EXPECT_EQ(ace.num("p_gleckles"), e.gleckles);
  EXPECT_EQ(ace.num("p_exper"), e.exper);
  EXPECT_GE(ace.num("p_life"), 1);
  const auto lines = news(dir);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text("n_news"), news_of(e.news));
  const auto bo_after = game_fixture::read_agent(dir, kBo);
  ASSERT_TRUE(bo_after);
  EXPECT_EQ(bo_after->fields, bo_before->fields);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ChallengeEnd,
    ::testing::Values(
        // Bo's volley of the third turn takes Ace's last point: half the
        // money (rounded down), the experience penalty of rank 6, the
        // center.
        End{"Lost", {{"p_life", "1"}, {"p_gleckles", "1001"}}, "222", "You are zapped down!", "CENTER LOBBY",
            "lost.", 1, 1, 500, 30000 - 175},
        // "Y" leaves at once: back on the zone map where the meeting was.
        End{"WimpedOut", {{"p_gleckles", "40"}}, "Y", "Gleckle Quota:", "Challenges Remain:   4", "wimped out.",
            2, kZone, 40, 30000}),
    [](const auto& info) { return std::string(info.param.name); });

// Several nodes on one game directory: Bo plays on node 1 while Ace, on
// node 2, challenges Bo's figure; Cy, logging in on node 3 afterwards,
// reads the result in the news of the day.
TEST(ChallengeNodes, ThirdNodesNewsShowsTheResult) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  add_agents(dir);
  game_fixture::add_agent(dir, "Cy Reader", "Cy", {{"p_rank", "6"}, {"p_exper", "30000"}});
  PtyProgram bo(game_fixture::door_play(dir, dir.door_sys(kBo, 1), 1, dice()));
  ASSERT_TRUE(game_fixture::known_agent(bo)) << bo.last_failure();
  ASSERT_TRUE(bo.wait_reply());
  {
    PtyProgram ace(game_fixture::door_play(dir, dir.door_sys(kAce, 2), 2, dice()));
    ASSERT_TRUE(challenge_bo(ace)) << ace.last_failure();
    ASSERT_TRUE(turns(ace, "2222")) << ace.last_failure();
    ace.type("3");
    ASSERT_TRUE(ace.wait_for("AGENT DEFEATED: Earnings:")) << ace.last_failure();
    ace.type(" ");
    ASSERT_TRUE(ace.wait_for("Gleckle Quota:")) << ace.last_failure();
    ASSERT_TRUE(ace.wait_reply());
    ace.type("Q");
    EXPECT_EQ(ace.wait_exit(), 10) << ace.last_failure();
  }
  PtyProgram cy(game_fixture::door_play(dir, dir.door_sys("Cy Reader", 3), 3, dice()));
  for (int i = 0; i < 4 && !cy.screen().contains("Challenge Results:"); ++i) {
    cy.wait_reply();
    if (cy.screen().contains("Any Key")) cy.type(" ");
  }
  ASSERT_TRUE(cy.wait_for("Challenge Results:")) << cy.last_failure();
  EXPECT_EQ(cy.screen().row_text(1), " Ace challenged Bo to a battle & won.") << cy.screen().dump();
  cy.hang_up();
  EXPECT_EQ(cy.wait_exit(), 10) << cy.last_failure();
  bo.type("Q");
  EXPECT_EQ(bo.wait_exit(), 10) << bo.last_failure();
  const auto bo_after = game_fixture::read_agent(dir, kBo);
  ASSERT_TRUE(bo_after);
  EXPECT_EQ(bo_after->num("p_life"), 1);
  EXPECT_EQ(bo_after->num("p_gleckles"), 777);
}

}  // namespace
