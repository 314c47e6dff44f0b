// Missions, the key quest and the lair under the real program, on maps the
// tests draw (tests/mission/maps.h): the chief tester's keys "+", "&" and
// "!" lead onto them from zone 5. The scripted dice put every scattered
// heart and diamond on the one cell past the map, which is never drawn.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/table/d4.h"
#include "tests/fixture/game_dir.h"
#include "tests/fixture/screen_text.h"
#include "tests/fixture/world.h"
#include "tests/harness/pty_program.h"
#include "tests/mission/maps.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

const char* const kCaller = "Mia Mission";
const int kZoneCell = world::zone_cell(8, 20);

game_fixture::Play dice() {
  game_fixture::Play play;
  play.random = "479";  // randnum(480) is 480: the cell past the map
  return play;
}

// Writes zone 5, makes kCaller the tester whose keys open the maps, and adds the agent; the pairs
// in more are laid over that record afterwards. The 30000 experience points, mission 1 and the
// flags are the baselines the tests count from. An ASSERT that fails here returns from prepare and
// not from the test.
void prepare(GameDir& dir, std::initializer_list<std::pair<std::string, std::string>> more = {}) {
  ASSERT_TRUE(dir.ok()) << dir.error();
  ASSERT_TRUE(world::write_zone(dir, 5, world::open_zone()));
  dir.config({std::string("Tester ") + kCaller});
  game_fixture::add_agent(dir, kCaller, "Mia",
                          {{"p_flag1a", "2"}, {"p_zone", "5"}, {"p_position", std::to_string(kZoneCell)},
                           {"p_rank", "6"}, {"p_exper", "30000"}, {"p_currmiss", "1"}, {"p_missflag", "1"},
                           {"p_year", "1995"}, {"p_month", "10"}, {"p_day", "21"}});
  if (more.size() > 0) {
    ASSERT_TRUE(game_fixture::set_agent(dir, kCaller, more));
  }
}

bool write(const GameDir& dir, int layout, const test_map& m) {
  return world::write_mission(dir, layout, m.glyph, m.room, m.item);
}

using game_fixture::press;

// Screen position of map cell (row, col) of a mission or key quest.
bool agent_on_cell(PtyProgram& game, int row, int col) {
  // Map cell (1,1) is drawn at screen row 4, column 4, so (5,1) is found at (8,4). The square in
  // front of the entrance, (8,3), lies outside the map. Reads the screen as it stands, without
  // waiting.
  return game.screen().cell(row + 3, col + 3).ch == U'☻';
}

// From the zone map onto the map of the tester's key.
bool onto_map(PtyProgram& game, char key) {
  if (!game_fixture::known_agent(game)) return false;
  game.type(std::string(1, key));
  return game.wait_for(key == '&' ? "Mission Life:" : "HEADQUARTERS BRIEFING") && game.wait_reply();
}

// The record is read after the program has ended, so it holds what the program had saved by then.
// A status other than 10 is reported, but the read goes on.
std::optional<game_fixture::Agent> after_quit(PtyProgram& game, const GameDir& dir) {
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10);
  return game_fixture::read_agent(dir, kCaller);
}

TEST(MissionPlay, AWholeMissionWon) {
  GameDir dir;
  prepare(dir);
  ASSERT_TRUE(write(dir, 1, plain_mission()));
  PtyProgram game(game_fixture::local_play(dir, kCaller, dice()));
  ASSERT_TRUE(onto_map(game, '+')) << game.last_failure();
  EXPECT_TRUE(game.screen().contains("Mission Life:      3/3")) << game.screen().dump();
  // Only room 0 shows, and the agent waits on the entrance square.
  EXPECT_EQ(game.screen().cell(8, 3).ch, U'☻');
  EXPECT_EQ(game.screen().cell(8, 13).ch, U'▬');
  press(game, "6");
  EXPECT_TRUE(agent_on_cell(game, 5, 1)) << game.screen().dump();
  press(game, "666666666");
  EXPECT_TRUE(game.screen().contains("You pick up the floppy disk")) << game.screen().dump();
  press(game, "6666666666");
  EXPECT_TRUE(game.screen().contains("The computer reads the disk")) << game.screen().dump();
  // The text keeps to its row: nothing of it wraps onto the next, where no
  // later text would clear it.
  EXPECT_NE(game.screen().row_text(19).find("exit!"), std::string::npos) << game.screen().dump();
  EXPECT_EQ(game.screen().row_text(20), "") << game.screen().dump();
  press(game, "6666666666");
  EXPECT_TRUE(game.screen().contains("You have the code")) << game.screen().dump();
  press(game, "666666666");
  game.type("6");
  ASSERT_TRUE(game.wait_for("MISSION ACCOMPLISHED")) << game.last_failure();
  game.type(" ");
  ASSERT_TRUE(game.wait_for("Map/Danger:")) << game.last_failure();
  auto agent = after_quit(game, dir);
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->num("p_exper"), 30600);
  EXPECT_EQ(agent->num("p_currmiss"), 2);
  EXPECT_EQ(agent->num("p_mission"), 1);
  EXPECT_EQ(agent->num("p_tries"), 1);
  EXPECT_EQ(agent->num("p_missflag"), 0);
  EXPECT_EQ(agent->num("p_flag1a"), 2);
  EXPECT_EQ(agent->num("p_position"), kZoneCell);
}

TEST(MissionPlay, AMissionLostOnTheThirdHit) {
  GameDir dir;
  prepare(dir);
  test_map m = plain_mission();
  m.put(5, 3, 247);  // the electric fence: a hit every time, never through
  ASSERT_TRUE(write(dir, 1, m));
  PtyProgram game(game_fixture::local_play(dir, kCaller, dice()));
  ASSERT_TRUE(onto_map(game, '+')) << game.last_failure();
  press(game, "66");
  game.type("6");
  ASSERT_TRUE(game.wait_for("Mission Life:      2/3")) << game.last_failure();
  EXPECT_TRUE(game.screen().contains("You are hit")) << game.screen().dump();
  game.wait_reply();
  EXPECT_TRUE(agent_on_cell(game, 5, 2));
  EXPECT_EQ(game.screen().cell(8, 6).ch, U'≈');
  game.type("6");
  ASSERT_TRUE(game.wait_for("Mission Life:      1/3")) << game.last_failure();
  game.wait_reply();
  game.type("6");
  ASSERT_TRUE(game.wait_for("MISSION FAILED")) << game.last_failure();
  game.type(" ");
  ASSERT_TRUE(game.wait_for("Map/Danger:")) << game.last_failure();
  auto agent = after_quit(game, dir);
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->num("p_currmiss"), 1);
  EXPECT_EQ(agent->num("p_mission"), 0);
  EXPECT_EQ(agent->num("p_tries"), 1);
  EXPECT_EQ(agent->num("p_exper"), 30000);
}

// The first key steps onto the map at phase 1, the second onto (5,2) at
// phase 2: each hazard there is on at phase 2 and not at phase 1.
struct hazard {
  // Becomes part of the test's name through the generator below, so it has to be unique and made
  // of letters, digits or underscores.
  const char* name;
  unsigned char glyph;
  char id;
};
class EachHazard : public testing::TestWithParam<hazard> {};

TEST_P(EachHazard, HitsInItsPhase) {
  const hazard& h = GetParam();
  GameDir dir;
  prepare(dir);
  test_map m = plain_mission();
  m.put(5, 2, h.glyph, h.id);
  ASSERT_TRUE(write(dir, 1, m));
  PtyProgram game(game_fixture::local_play(dir, kCaller, dice()));
  ASSERT_TRUE(onto_map(game, '+')) << game.last_failure();
  press(game, "6");
  EXPECT_FALSE(game.screen().contains("You are hit"));
  press(game, "6");
  EXPECT_TRUE(game.screen().contains("You are hit")) << game.screen().dump();
  EXPECT_TRUE(game.screen().contains("Mission Life:      2/3")) << game.screen().dump();
  // A hit walks on: the agent stands on the hazard's square.
  EXPECT_EQ(game.screen().cell(8, 5).ch, U'☻');
  after_quit(game, dir);
}

// With id 3 the hazard is off at phase 2, when the agent steps onto it, and
// on at phase 3, when it stands still there: the hit shows the agent in
// flashing red on its own square (the redraw of the square it "left", its
// own, must not blank it).
TEST_P(EachHazard, HitsAnAgentStandingStillAndShowsItInRed) {
  const hazard& h = GetParam();
  GameDir dir;
  prepare(dir);
  test_map m = plain_mission();
  m.put(5, 2, h.glyph, '3');
  ASSERT_TRUE(write(dir, 1, m));
  PtyProgram game(game_fixture::local_play(dir, kCaller, dice()));
  ASSERT_TRUE(onto_map(game, '+')) << game.last_failure();
  press(game, "66");
  EXPECT_FALSE(game.screen().contains("You are hit")) << game.screen().dump();
  EXPECT_EQ(game.screen().cell(8, 5).ch, U'☻') << game.screen().dump();
  press(game, "5");
  ASSERT_TRUE(game.screen().contains("Mission Life:      2/3")) << game.screen().dump();
  EXPECT_EQ(game.screen().cell(8, 5).ch, U'☻') << game.screen().dump();
  EXPECT_EQ(game.screen().cell(8, 5).attribute(), 132) << game.screen().dump_colours();
  // The next step walks on and leaves the square to the hazard.
  press(game, "6");
  EXPECT_TRUE(agent_on_cell(game, 5, 3)) << game.screen().dump();
  after_quit(game, dir);
}

const hazard hazards[] = {{"zapper", '*', '2'}, {"bopper", 'o', '2'}, {"club", 224, '2'},
                          {"squisher", 31, '2'}, {"sizzler", 21, '2'}};
INSTANTIATE_TEST_SUITE_P(MissionPlay, EachHazard, testing::ValuesIn(hazards),
                         [](const testing::TestParamInfo<hazard>& info) { return std::string(info.param.name); });

TEST(MissionPlay, WaterStopsTheAgentUntilItCarriesTheGear) {
  GameDir dir;
  prepare(dir);
  test_map m = plain_mission();
  m.put(5, 3, '~');
  m.put(4, 2, 20);  // the diving gear, north of the way
  ASSERT_TRUE(write(dir, 1, m));
  PtyProgram game(game_fixture::local_play(dir, kCaller, dice()));
  ASSERT_TRUE(onto_map(game, '+')) << game.last_failure();
  // Steps to (5,1) and (5,2); the third is refused by the water at (5,3).
  press(game, "666");
  EXPECT_TRUE(game.screen().contains("Deep water!")) << game.screen().dump();
  EXPECT_TRUE(agent_on_cell(game, 5, 2));
  // North to the gear at (4,2), back south to (5,2), then east into the same water, which now lets
  // the agent through.
  press(game, "826");
  EXPECT_TRUE(game.screen().contains("diving gear")) << game.screen().dump();
  EXPECT_TRUE(agent_on_cell(game, 5, 3)) << game.screen().dump();
  after_quit(game, dir);
}

TEST(MissionPlay, TheBonusWordInOrderPaysItsBonus) {
  GameDir dir;
  prepare(dir);
  test_map m = plain_mission();
  const std::string word = "ZAPPERS";
  for (int i = 0; i < 7; ++i) m.put(3, 2 + i, static_cast<unsigned char>(word[i]));
  ASSERT_TRUE(write(dir, 1, m));
  PtyProgram game(game_fixture::local_play(dir, kCaller, dice()));
  ASSERT_TRUE(onto_map(game, '+')) << game.last_failure();
  press(game, "66" "88" "66666");
  game.type("6");
  ASSERT_TRUE(game.wait_for("SECRET CODE ZAPPERS!")) << game.last_failure();
  EXPECT_TRUE(game.screen().contains("500")) << game.screen().dump();
  game.type(" ");
  game.wait_reply();
  const std::u32string word32 = U"ZAPPERS";
  for (int col = 69; col <= 75; ++col) {
    EXPECT_EQ(game.screen().cell(15, col).ch, word32[col - 69]) << col;
    EXPECT_EQ(game.screen().cell(15, col).fg, 2) << col;
  }
  auto agent = after_quit(game, dir);
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->num("p_exper"), 30000 + 7 * 20 + 500);
}

// The maps' own menu line: no room letters and no life reload there. L is
// refused in its place on row 18 and, after its key, the menu line is back
// and the map, the status box and the briefing rows below row 18 are as
// they were.
TEST(MissionPlay, TheMenuLineOffersTheMapsOwnKeysAndStaysAfterLIsRefused) {
  const auto key_quest = [] {
    test_map m(MAP_KEYQUEST);
    m.put(5, 10, MG_FLOPPY);
    m.put(5, 20, MG_COMP1);
    m.put(5, 40, MG_ESCAPE);
    m.put(5, 3, MG_SCUBA);
    return m;
  };
  const struct {
    const char* what;
    char key;
    int layout;
    test_map map;
  } maps[] = {{"mission", '+', 1, plain_mission()}, {"key quest", '!', 75, key_quest()}};
  for (const auto& m : maps) {
    SCOPED_TRACE(m.what);
    GameDir dir;
    prepare(dir, {{"p_invent1", "1"}});
    ASSERT_TRUE(write(dir, m.layout, m.map));
    PtyProgram game(game_fixture::local_play(dir, kCaller, dice()));
    ASSERT_TRUE(onto_map(game, m.key)) << game.last_failure();
    const harness::Screen& s = game.screen();
    const std::string menu = s.row_text(23) + " " + s.row_text(24);
    EXPECT_NE(menu.find("[5] Stand"), std::string::npos) << s.dump();
    EXPECT_NE(menu.find("[*] Phone"), std::string::npos) << s.dump();
    EXPECT_EQ(menu.find("Letter"), std::string::npos) << s.dump();
    EXPECT_EQ(menu.find("[L]ife"), std::string::npos) << s.dump();
    std::vector<std::string> before;
    for (int row = 1; row <= 24; ++row) before.push_back(s.row_text(row));
    ASSERT_TRUE(game_fixture::press_settled(game, 'L')) << game.last_failure();
    EXPECT_EQ(s.row_text(18), "  You cannot reload here.") << s.dump();
    ASSERT_TRUE(game_fixture::press_settled(game, ' ')) << game.last_failure();
    EXPECT_EQ(s.row_text(18), "") << s.dump();
    for (int row = 1; row <= 24; ++row) {
      if (row == 18) continue;
      EXPECT_EQ(s.row_text(row), before[row - 1]) << "row " << row << "\n" << s.dump();
    }
    after_quit(game, dir);
  }
}

TEST(MissionPlay, TheKeyQuestHandsOverItsKey) {
  GameDir dir;
  prepare(dir, {{"p_invent1", "1"}});
  test_map m(MAP_KEYQUEST);
  m.put(5, 10, MG_FLOPPY);
  m.put(5, 20, MG_COMP1);
  m.put(5, 40, MG_ESCAPE);
  // On a key quest this glyph is the key to fetch: at (5,3) it shows as a ¶ in screen column 6, in
  // color 4. It is three steps in, so the quest ends before the disk, the computer and the exit
  // are reached.
  m.put(5, 3, MG_SCUBA);
  ASSERT_TRUE(write(dir, 75, m));
  PtyProgram game(game_fixture::local_play(dir, kCaller, dice()));
  ASSERT_TRUE(onto_map(game, '!')) << game.last_failure();
  EXPECT_TRUE(game.screen().contains("Key Quest Life:    3/3")) << game.screen().dump();
  EXPECT_EQ(game.screen().cell(8, 6).ch, U'¶');
  EXPECT_EQ(game.screen().cell(8, 6).fg, 4);  // the red key
  press(game, "66");
  game.type("6");
  ASSERT_TRUE(game.wait_for("RED KEY")) << game.last_failure();
  game.type(" ");
  ASSERT_TRUE(game.wait_for("Map/Danger:")) << game.last_failure();
  auto agent = after_quit(game, dir);
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->num("p_invent1"), 2);
}

// The mission table cut to its first `keep` records, as a sysop's tool
// that packed away the rest would leave it.
bool shorten_mission_table(const GameDir& dir, long keep) {
  // Marks the records past keep, up to the map's 480th; the marks alone leave them in the file
  // until d4pack takes them out. On a failed mark the table stays partly marked and false is
  // returned.
  for (long recno = keep + 1; recno <= 480; ++recno)
    if (!game_fixture::mark_deleted(dir, "mission", recno)) return false;
  CODE4 code;
  d4init(&code);
  code.read_only = 0;
  DATA4* data = d4open(&code, dir.file("mission").c_str());
  // Asks for the count after the pack, while the table is still open, so true means that exactly
  // keep records are left.
  const bool ok = data != nullptr && d4pack(data) == 0 && d4reccount(data) == keep;
  if (data) d4close(data);
  d4init_undo(&code);
  return ok;
}

TEST(MissionPlay, ADamagedMapEndsTheMissionAndCountsNoAttempt) {
  struct damage {
    const char* name;
    void (*spoil)(test_map&);
    long records;  // the mission table's records
    // Looked for on the screen; the log is searched for the layout's number instead.
    const char* logged;
  };
  // The wall at column 35 stands between the hostage at 30 and the exit at 40, so the fault names
  // the exit's cell. The short table keeps its map unspoiled and loses records 301 to 480.
  const damage damages[] = {
      {"no way to the exit", [](test_map& m) { m.wall_down(35); }, 480, "row 5, column 40"},
      {"a glyph no terminal shows", [](test_map& m) { m.put(7, 7, 27); }, 480, "row 7, column 7"},
      {"a short table", [](test_map&) {}, 300, "holds 300 of the map's 480 cells"},
  };
  for (const damage& d : damages) {
    SCOPED_TRACE(d.name);
    GameDir dir;
    prepare(dir);
    test_map m = plain_mission();
    d.spoil(m);
    ASSERT_TRUE(write(dir, 1, m));
    if (d.records < 480) {
      ASSERT_TRUE(shorten_mission_table(dir, d.records));
    }
    PtyProgram game(game_fixture::local_play(dir, kCaller, dice()));
    ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
    // onto_map would wait for a briefing that does not come here, so the key is typed directly.
    game.type("+");
    ASSERT_TRUE(game.wait_for("This map is damaged")) << game.last_failure();
    EXPECT_TRUE(game.screen().contains(d.logged)) << game.screen().dump();
    game.type(" ");
    ASSERT_TRUE(game.wait_for("Map/Danger:")) << game.last_failure();
    auto agent = after_quit(game, dir);
    ASSERT_TRUE(agent);
    // The attempt is not counted, unlike a lost one, and p_missflag keeps the 1 set by prepare.
    EXPECT_EQ(agent->num("p_tries"), 0);
    EXPECT_EQ(agent->num("p_missflag"), 1);
    EXPECT_EQ(agent->num("p_flag1a"), 2);
    std::ifstream in(dir.file("DOOR.LOG"));
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find(std::string("mission layout 1")), std::string::npos) << log;
  }
}

TEST(MissionPlay, TheOfferComesAtTheTenthStepWithThirteenBattlesLeft) {
  struct answer {
    char key;
    bool onto_mission;
    long missflag_after;
  };
  // The long game (the shipped mode): 13 battles left. Yes takes the offer
  // (counted by the mission's start), no declines it; either way it is used.
  const answer answers[] = {{'Y', true, 0}, {'N', false, 0}};
  for (const answer& a : answers) {
    SCOPED_TRACE(a.key);
    GameDir dir;
    prepare(dir, {{"p_battle", "13"}, {"p_flag2a", "0"}});
    dir.config({});  // no tester: a tester's login refreshes the day's battles
    ASSERT_TRUE(write(dir, 1, plain_mission()));
    PtyProgram game(game_fixture::local_play(dir, kCaller, dice()));
    ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
    press(game, "666666666");
    EXPECT_FALSE(game.screen().contains("Headquarters calls")) << game.screen().dump();
    game.type("6");
    ASSERT_TRUE(game.wait_for("Headquarters calls")) << game.last_failure();
    game.wait_reply();
    game.type(std::string(1, a.key));
    game.wait_reply();
    EXPECT_EQ(game.screen().contains("HEADQUARTERS BRIEFING"), a.onto_mission) << game.screen().dump();
    EXPECT_FALSE(game.screen().contains("Headquarters calls")) << game.screen().dump();
    auto agent = after_quit(game, dir);
    ASSERT_TRUE(agent);
    EXPECT_EQ(agent->num("p_missflag"), a.missflag_after);
    EXPECT_EQ(agent->num("p_tries"), a.onto_mission ? 1 : 0);
  }
}

TEST(MissionPlay, AHangUpOnAMissionResumesOnTheZoneMap) {
  GameDir dir;
  prepare(dir);
  ASSERT_TRUE(write(dir, 1, plain_mission()));
  {
    PtyProgram game(game_fixture::local_play(dir, kCaller, dice()));
    ASSERT_TRUE(onto_map(game, '+')) << game.last_failure();
    // Four steps put the agent at (5,4) of the mission map, away from the zone cell expected in
    // the record.
    press(game, "6666");
    game.hang_up();
    EXPECT_EQ(game.wait_exit(), 10);
  }
  auto agent = game_fixture::read_agent(dir, kCaller);
  ASSERT_TRUE(agent);
  // The attempt stays counted after a hang-up, and the zone and position are those set by prepare,
  // so the next call starts on the zone map.
  EXPECT_EQ(agent->num("p_flag1a"), 2);
  EXPECT_EQ(agent->num("p_position"), kZoneCell);
  EXPECT_EQ(agent->num("p_tries"), 1);
  EXPECT_EQ(agent->num("p_zone"), 5);
}

}  // namespace
