// Droid battles in the real program, local and in door mode. The random
// generator is scripted to give 450 and 1950 in turn, multiples of 25, 15,
// 6, 5 and 3, so randnum(n) is 1 for each of those whichever comes: the
// battle is offered at the 22nd step, the droid is design 1 with 2 life
// points, walks straight down column 3 from row 2 and fires a volley every
// fourth turn along its middle row, east toward the agent. randnum(864) is
// 451 or 223: the day's diamonds of zone 1 and a won battle's ten lie in
// runs from row 9, column 19 and row 5, column 7, away from the agent's
// walk on row 4.
//
// The key that meets the offer is the battle's first turn after the
// set-up's own: the agent steps west to (10, 44) and the droid to row 4.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/fixture/game_dir.h"
#include "tests/fixture/screen_text.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

game_fixture::Play dice() {
  game_fixture::Play play;
  play.random = "450,1950";
  return play;
}

// An agent past the beginners' hints, on zone 1 beside the center.
void add_fighter(const GameDir& dir, std::initializer_list<std::pair<std::string, std::string>> values = {}) {
  game_fixture::add_agent(dir, "Bo Battle", "Bo", {{"p_rank", "6"}, {"p_exper", "30000"}});
  if (values.size() > 0) game_fixture::set_agent(dir, "Bo Battle", values);
}

int diamonds_on_map(const harness::Screen& s) {
  int n = 0;
  for (int row = 1; row <= 16; ++row)
    for (int col = 1; col <= 54; ++col)
      if (s.cell(row, col).ch == U'♦') ++n;
  return n;
}

// Walks back and forth until the 22nd step brings the offer.
bool walk_to_offer(PtyProgram& game) {
  for (int step = 1; step < 22; ++step) {
    game.type(step % 2 ? "4" : "6");
    if (!game.wait_reply()) return false;
  }
  game.type("4");
  return game.wait_for("Do you stand and fight it?");
}

bool into_battle(PtyProgram& game) {
  if (!walk_to_offer(game)) return false;
  game.type("Y");
  return game.wait_for("Droid Life:") && game.wait_reply();
}

// Keys one at a time, each turn drawn before the next.
bool turns(PtyProgram& game, const std::string& keys) {
  for (char key : keys) {
    game.type(std::string(1, key));
    if (!game.wait_reply()) return false;
  }
  return true;
}

enum class Line { local, door };

class DroidBattle : public testing::TestWithParam<Line> {
 protected:
  harness::ProgramOptions play(const GameDir& dir) {
    if (GetParam() == Line::local) return game_fixture::local_play(dir, "Bo Battle", dice());
    return game_fixture::door_play(dir, dir.door_sys("Bo Battle", 3), 3, dice());
  }
};

TEST_P(DroidBattle, WonAtLevelOnePaysAndScattersTenDiamonds) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  add_fighter(dir, {{"p_arms", "16"}});  // Alloy Vambraces, armour level 5
  PtyProgram game(play(dir));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  const int diamonds_before = diamonds_on_map(game.screen());
  ASSERT_TRUE(into_battle(game)) << game.last_failure();
  const harness::Screen& s = game.screen();
  // The arena, the panel and the figures after the first two turns.
  EXPECT_EQ(s.cell(1, 1).ch, U'┌') << s.dump();
  EXPECT_EQ(s.cell(21, 54).ch, U'┘') << s.dump();
  EXPECT_NE(s.row_text(22).find("BATTLE!"), std::string::npos) << s.dump();
  EXPECT_NE(s.row_text(18).find("Droid Life:  2"), std::string::npos) << s.dump();
  EXPECT_NE(s.row_text(19).find("Droid Weapon:  1"), std::string::npos) << s.dump();
  EXPECT_NE(s.row_text(14).find("Battles Remaining:  20"), std::string::npos) << s.dump();
  EXPECT_EQ(s.cell(4, 3).ch, U'╓') << s.dump();  // design 1
  EXPECT_EQ(s.cell(5, 3).ch, U'►') << s.dump();  // in its second frame
  EXPECT_EQ(s.cell(4, 3).attribute(), 7 * 16 + 15) << s.dump_colours();  // level 1: grey
  EXPECT_EQ(s.cell(11, 45).ch, U'♥') << s.dump();
  for (int col : {44, 46}) {
    EXPECT_EQ(s.cell(10, col).attribute(), 5 * 16 + 15) << s.dump_colours();  // arms: magenta
    EXPECT_EQ(s.cell(11, col).attribute(), 5 * 16 + 15) << s.dump_colours();
  }
  EXPECT_EQ(s.cell(10, 45).attribute(), 7 * 16 + 15) << s.dump_colours();  // bare head: grey
  EXPECT_EQ(s.cell(12, 44).attribute(), 7 * 16 + 15) << s.dump_colours();  // bare legs
  // Five turns standing bring the droid across row 11; the first wave
  // takes a life point, and its volley lowers the arms' cell it lands on.
  ASSERT_TRUE(turns(game, "555557")) << game.last_failure();
  EXPECT_NE(s.row_text(18).find("Droid Life:  1"), std::string::npos) << s.dump();
  EXPECT_EQ(s.row_text(17).find("You are hit"), std::string::npos) << s.dump();
  game.type("7");
  ASSERT_TRUE(game.wait_for("DROID DEACTIVATED: Earnings: 256 gleckles & 248 experience.")) << game.last_failure();
  // The battle is used and stored: the panel shows what the record holds
  // while the earnings wait for their key.
  ASSERT_TRUE(game.wait_reply()) << game.last_failure();
  EXPECT_NE(s.row_text(14).find("Battles Remaining:  19"), std::string::npos) << s.dump();
  EXPECT_EQ(game_fixture::read_agent(dir, "Bo Battle")->num("p_battle"), 19);
  // The lowered cell shows from the next drawing of the figure on.
  EXPECT_EQ(s.cell(11, 44).attribute(), 6 * 16 + 15) << s.dump_colours();  // level 4: brown
  EXPECT_NE(s.row_text(22).find("DROID DESTROYED!"), std::string::npos) << s.dump();
  game.type(" ");
  ASSERT_TRUE(game.wait_for("THE CENTER")) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  EXPECT_EQ(diamonds_on_map(s), diamonds_before + 10) << s.dump();
  EXPECT_NE(s.row_text(14).find("Battles Remaining:  19"), std::string::npos) << s.dump();
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10) << game.last_failure();
  auto agent = game_fixture::read_agent(dir, "Bo Battle");
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->num("p_gleckles"), 256);
  EXPECT_EQ(agent->num("p_exper"), 30248);
  EXPECT_EQ(agent->num("p_battle"), 19);
  EXPECT_EQ(agent->num("p_flag2c"), 23);  // two waves fired
  EXPECT_EQ(agent->num("p_life"), 10);
  EXPECT_EQ(agent->num("p_quota"), 40);
  EXPECT_EQ(agent->num("p_flag1a"), 2);
  EXPECT_EQ(agent->num("p_zone"), 1);
}

INSTANTIATE_TEST_SUITE_P(Lines, DroidBattle, testing::Values(Line::local, Line::door),
                         [](const auto& info) { return info.param == Line::local ? "Local" : "Door"; });

TEST(DroidBattleEnds, TheLastLifePointWakesTheAgentInTheCenter) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  add_fighter(dir, {{"p_life", "1"}, {"p_gleckles", "1001"}});
  PtyProgram game(game_fixture::local_play(dir, "Bo Battle", dice()));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(into_battle(game)) << game.last_failure();
  // The volley of the eighth turn runs along row 11, across the agent's
  // bare middle-left cell.
  ASSERT_TRUE(turns(game, "55555")) << game.last_failure();
  game.type("5");
  ASSERT_TRUE(game.wait_for("You are zapped down!")) << game.last_failure();
  ASSERT_TRUE(game.wait_for("Any Key")) << game.last_failure();
  game.type(" ");
  ASSERT_TRUE(game.wait_for("CENTER LOBBY")) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  const harness::Screen& s = game.screen();
  EXPECT_EQ(s.cell(8, 10).ch, U'☻') << s.dump();
  EXPECT_NE(s.row_text(4).find("  1/ 10"), std::string::npos) << s.dump();
  game.hang_up();
  EXPECT_EQ(game.wait_exit(), 10) << game.last_failure();
  auto agent = game_fixture::read_agent(dir, "Bo Battle");
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->num("p_gleckles"), 500);  // half of 1001, rounded down
  EXPECT_EQ(agent->num("p_life"), 1);
  EXPECT_EQ(agent->num("p_flag1a"), 1);
  EXPECT_EQ(agent->num("p_zone"), 1);
  EXPECT_EQ(agent->num("p_battle"), 19);
  EXPECT_EQ(agent->num("p_exper"), 30000 - 175);  // calcamt(50, 25, 6)
}

TEST(DroidBattleEnds, YLeavesForTheZoneMapAndUsesTheBattle) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  add_fighter(dir);
  PtyProgram game(game_fixture::local_play(dir, "Bo Battle", dice()));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(into_battle(game)) << game.last_failure();
  game.type("Y");
  ASSERT_TRUE(game.wait_for("THE CENTER")) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  EXPECT_NE(game.screen().row_text(14).find("Battles Remaining:  19"), std::string::npos) << game.screen().dump();
  EXPECT_EQ(game.screen().cell(4, 49).ch, U'☻') << game.screen().dump();
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10) << game.last_failure();
  auto agent = game_fixture::read_agent(dir, "Bo Battle");
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->num("p_battle"), 19);
  EXPECT_EQ(agent->num("p_position"), 210);
}

// Dr. Xybor's door (zone 42, row 11, column 29): the droid of the door
// fires eleven waves every turn; "Y" leaves one row below the door and
// uses no battle of the day.
TEST(DroidBattleAtTheDoor, ElevenWavesAVolleyAndYLeavesBelowTheDoor) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  add_fighter(dir, {{"p_zone", "42"}, {"p_position", "622"}, {"p_life", "50"}, {"p_maxlife", "50"}});
  PtyProgram game(game_fixture::local_play(dir, "Bo Battle", dice()));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  game.type("8");
  ASSERT_TRUE(game.wait_for("(Y)es or (N)o")) << game.last_failure();
  game.type("Y");
  ASSERT_TRUE(game.wait_for("Droid Life:") && game.wait_reply()) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  const harness::Screen& s = game.screen();
  EXPECT_NE(s.row_text(19).find("Droid Weapon: 15"), std::string::npos) << s.dump();
  EXPECT_NE(s.row_text(18).find("Droid Life:  96"), std::string::npos) << s.dump();
  EXPECT_EQ(s.cell(3, 3).attribute(), 9 * 16 + 15) << s.dump_colours();  // level 8 head: light blue
  EXPECT_EQ(s.cell(4, 4).attribute(), 9 * 16 + 15) << s.dump_colours();  // and core
  // Three steps up meet the droid's middle row on the fourth turn: eleven
  // waves, each a life point once the three cells of that row are gone.
  ASSERT_TRUE(turns(game, "888")) << game.last_failure();
  EXPECT_NE(s.row_text(4).find(" 39/ 50"), std::string::npos) << s.dump();
  game.type("Y");
  ASSERT_TRUE(game.wait_for("Gleckle Quota")) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  EXPECT_EQ(s.cell(12, 29).ch, U'☻') << s.dump();
  EXPECT_NE(s.row_text(14).find("Battles Remaining:  20"), std::string::npos) << s.dump();
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10) << game.last_failure();
  auto agent = game_fixture::read_agent(dir, "Bo Battle");
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->num("p_position"), 622);
  EXPECT_EQ(agent->num("p_battle"), 20);
  EXPECT_EQ(agent->num("p_life"), 39);
}

// Beating the door's droid pays its earnings, uses no battle and leads on
// into Dr. Xybor's lair (module 6).
TEST(DroidBattleAtTheDoor, TheWinLeadsIntoTheLair) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  add_fighter(dir, {{"p_zone", "42"}, {"p_position", "622"}, {"p_life", "30000"}, {"p_maxlife", "30000"},
                    {"p_zapper", "60"}, {"p_flag2c", "9999"}});
  PtyProgram game(game_fixture::local_play(dir, "Bo Battle", dice()));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  game.type("8");
  ASSERT_TRUE(game.wait_for("(Y)es or (N)o")) << game.last_failure();
  game.type("Y");
  ASSERT_TRUE(game.wait_for("Droid Life:") && game.wait_reply()) << game.last_failure();
  // The droid sinks to the bottom of the arena and stays about row 17:
  // down there, fifteen waves a key wear it down.
  ASSERT_TRUE(turns(game, "222222")) << game.last_failure();
  for (int key = 0; key < 40 && !game.screen().contains("DROID DEACTIVATED"); ++key)
    ASSERT_TRUE(turns(game, "7")) << game.last_failure();
  ASSERT_TRUE(game.screen().contains("DROID DEACTIVATED: Earnings: 3761 gleckles")) << game.screen().dump();
  game.type(" ");
  ASSERT_TRUE(game.wait_reply());
  EXPECT_FALSE(game.screen().contains("Droid Life:")) << game.screen().dump();
  auto during = game_fixture::read_agent(dir, "Bo Battle");
  ASSERT_TRUE(during);
  EXPECT_EQ(during->num("p_flag1a"), 6);
  EXPECT_EQ(during->num("p_gleckles"), 3761);
  EXPECT_EQ(during->num("p_battle"), 20);
  game.hang_up();
  EXPECT_EQ(game.wait_exit(), 10) << game.last_failure();
}

// A beginner (below 75 experience) leaving with few waves is told where
// to buy more; one without a life capsule and hurt is warned as well.
TEST(DroidBattleEnds, ABeginnerIsToldOfWavesAndCapsules) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::add_agent(dir, "Bo Battle", "Bo",
                          {{"p_exper", "10"}, {"p_flag2c", "4"}, {"p_life", "9"}, {"p_lifecaps", "0"}});
  PtyProgram game(game_fixture::local_play(dir, "Bo Battle", dice()));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(into_battle(game)) << game.last_failure();
  game.type("Y");
  ASSERT_TRUE(game.wait_for("Your waves are running low")) << game.last_failure();
  EXPECT_NE(game.screen().row_text(18).find("You are hurt"), std::string::npos) << game.screen().dump();
  game.type(" ");
  ASSERT_TRUE(game.wait_for("No life capsules left!")) << game.last_failure();
  EXPECT_NE(game.screen().row_text(21).find("No life capsules left!"), std::string::npos) << game.screen().dump();
  game.hang_up();
  EXPECT_EQ(game.wait_exit(), 10) << game.last_failure();
}

// What a battle says over its arena stands in its own place: inside the
// frame, or beside it in the panel's free row. After the key the frame, the
// droid panel and the menu line are as the battle drew them.
void expect_arena_whole(const harness::Screen& s, int first_row, int last_row) {
  for (int row = first_row; row <= last_row; ++row) {
    EXPECT_EQ(s.cell(row, 1).ch, U'│') << "row " << row << "\n" << s.dump();
    EXPECT_EQ(s.cell(row, 54).ch, U'│') << "row " << row << "\n" << s.dump();
  }
  EXPECT_EQ(game_fixture::cells(s, 18, 56, 11), "Droid Life:") << s.dump();
  EXPECT_EQ(game_fixture::cells(s, 19, 56, 13), "Droid Weapon:") << s.dump();
}

TEST(DroidBattleScreen, LRefusedBesideTheArenaLeavesFrameAndPanel) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  add_fighter(dir);
  PtyProgram game(game_fixture::local_play(dir, "Bo Battle", dice()));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(into_battle(game)) << game.last_failure();
  ASSERT_TRUE(turns(game, "L")) << game.last_failure();
  const harness::Screen& s = game.screen();
  EXPECT_EQ(game_fixture::cells(s, 17, 56, 23), "You cannot reload here.") << s.dump();
  expect_arena_whole(s, 2, 20);
  ASSERT_TRUE(turns(game, " ")) << game.last_failure();
  EXPECT_EQ(game_fixture::cells(s, 17, 55, 26), std::string(26, ' ')) << s.dump();
  expect_arena_whole(s, 2, 20);
  EXPECT_NE(s.row_text(23).find("Move and fire"), std::string::npos) << s.dump();
  game.hang_up();
  EXPECT_EQ(game.wait_exit(), 10) << game.last_failure();
}

// A beginner's lost battle: the defeat's texts, then after its key the
// hint, each in rows 17 to 19 inside the frame, nothing of the one before
// left beside the next.
TEST(DroidBattleScreen, ABeginnersLostBattleKeepsItsTextsInsideTheArena) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::add_agent(dir, "Bo Battle", "Bo", {{"p_exper", "10"}, {"p_life", "1"}});
  PtyProgram game(game_fixture::local_play(dir, "Bo Battle", dice()));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(into_battle(game)) << game.last_failure();
  ASSERT_TRUE(turns(game, "55555")) << game.last_failure();
  game.type("5");
  ASSERT_TRUE(game.wait_for("You are zapped down!")) << game.last_failure();
  ASSERT_TRUE(game.wait_reply()) << game.last_failure();
  const harness::Screen& s = game.screen();
  EXPECT_NE(s.row_text(18).find("ZAPPED!"), std::string::npos) << s.dump();
  expect_arena_whole(s, 2, 20);
  EXPECT_NE(s.row_text(14).find("Battles Remaining:  19"), std::string::npos) << s.dump();
  EXPECT_EQ(game_fixture::read_agent(dir, "Bo Battle")->num("p_battle"), 19);
  game.type(" ");
  ASSERT_TRUE(game.wait_for("You are hurt")) << game.last_failure();
  ASSERT_TRUE(game.wait_reply()) << game.last_failure();
  const std::string hint = "You are hurt: press L for a life capsule.";
  EXPECT_EQ(game_fixture::cells(s, 18, 3, 51), hint + std::string(51 - hint.size(), ' ')) << s.dump();
  for (int row : {17, 19}) EXPECT_EQ(game_fixture::cells(s, row, 2, 52), std::string(52, ' ')) << row << "\n" << s.dump();
  expect_arena_whole(s, 2, 20);
  game.type(" ");
  ASSERT_TRUE(game.wait_for("CENTER LOBBY")) << game.last_failure();
  game.hang_up();
  EXPECT_EQ(game.wait_exit(), 10) << game.last_failure();
}

// A droid cell (record 10: the top-left of the second frame, which the
// second turn shows) that a sysop's tool set to a byte terminals act on is drawn
// blank, and the door log names the record and field.
TEST(DroidBattleTable, AGlyphATerminalWouldActOnIsDrawnBlankAndLogged) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  ASSERT_TRUE(game_fixture::set_record(dir, "droid", 10, {{"droid1", "\x1b"}}));
  add_fighter(dir);
  PtyProgram game(game_fixture::local_play(dir, "Bo Battle", dice()));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(into_battle(game)) << game.last_failure();
  EXPECT_EQ(game.screen().cell(4, 3).ch, U' ') << game.screen().dump();
  EXPECT_EQ(game.screen().cell(4, 4).ch, U'▀') << game.screen().dump();
  game.hang_up();
  EXPECT_EQ(game.wait_exit(), 10) << game.last_failure();
  std::ifstream log(dir.file("DOOR.LOG"));
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("droid record 10, field droid1: a byte a terminal does not show as a glyph"),
            std::string::npos)
      << text.str();
}

TEST(DroidBattleOffer, RefusedItCostsABattleAndCountsAgain) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  add_fighter(dir);
  PtyProgram game(game_fixture::local_play(dir, "Bo Battle", dice()));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(walk_to_offer(game)) << game.last_failure();
  game.type("N");
  ASSERT_TRUE(game.wait_for("Battles Remaining:  19")) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  EXPECT_EQ(game.screen().row_text(18), "") << game.screen().dump();
  // The next offer comes after another 22 steps.
  ASSERT_TRUE(walk_to_offer(game)) << game.last_failure();
  game.hang_up();
  EXPECT_EQ(game.wait_exit(), 10);
}

TEST(DroidBattleHangUp, MidBattleKeepsTheWavesSpentAndAtTheEarningsTheWholeWin) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  add_fighter(dir);
  {
    PtyProgram game(game_fixture::local_play(dir, "Bo Battle", dice()));
    ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
    ASSERT_TRUE(into_battle(game)) << game.last_failure();
    ASSERT_TRUE(turns(game, "777")) << game.last_failure();  // three waves, all above the droid
    game.hang_up();
    EXPECT_EQ(game.wait_exit(), 10) << game.last_failure();
  }
  auto agent = game_fixture::read_agent(dir, "Bo Battle");
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->num("p_flag2c"), 22);
  EXPECT_EQ(agent->num("p_flag1a"), 2);  // resumes on the zone map
  EXPECT_EQ(agent->num("p_battle"), 20);
  {
    PtyProgram game(game_fixture::local_play(dir, "Bo Battle", dice()));
    ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
    ASSERT_TRUE(into_battle(game)) << game.last_failure();
    ASSERT_TRUE(turns(game, "555557")) << game.last_failure();
    game.type("7");
    ASSERT_TRUE(game.wait_for("DROID DEACTIVATED")) << game.last_failure();
    game.hang_up();
    EXPECT_EQ(game.wait_exit(), 10) << game.last_failure();
  }
  agent = game_fixture::read_agent(dir, "Bo Battle");
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->num("p_gleckles"), 256);
  EXPECT_EQ(agent->num("p_exper"), 30248);
  EXPECT_EQ(agent->num("p_battle"), 19);
  EXPECT_EQ(agent->num("p_flag2c"), 20);
  EXPECT_EQ(agent->num("p_life"), 9);
  EXPECT_EQ(agent->num("p_flag1a"), 2);
}

}  // namespace
