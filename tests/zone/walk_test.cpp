// The zone map under the real program: doors to each neighbour with their
// arrival cells, doors out of the world, the ways into the center, diamonds
// paid by the zone's level, walls, colours and Dr. Xybor's door.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/fixture/game_dir.h"
#include "tests/fixture/screen_text.h"
#include "tests/harness/pty_program.h"
#include "tests/fixture/world.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

// The record is stored, played and read back under this one name, so place_agent, local_play and
// quit_and_read all meet the same agent.
const char* const kCaller = "Zed Walker";

// An agent standing on the zone map of `zone` at (row, col).
void place_agent(const GameDir& dir, int zone, int row, int col,
                 std::initializer_list<std::pair<std::string, std::string>> more = {}) {
  // p_flag1a 2 starts the agent on the zone map. p_position is a 0-based cell index with 54 cells
  // to a row: row 9, column 52 is stored as 8 * 54 + 51 = 483.
  game_fixture::add_agent(dir, kCaller, "Walker",
                          {{"p_flag1a", "2"},
                           {"p_zone", std::to_string(zone)},
                           {"p_position", std::to_string(world::zone_cell(row, col))},
                           {"p_rank", "6"},
                           {"p_exper", "30000"},
                           {"p_flag2c", "50"},
                           {"p_zapper", "1"},
                           // Refreshed today already (the fixture's date), so
                           // the login keeps the values a test sets.
                           {"p_year", "1995"},
                           {"p_month", "10"},
                           {"p_day", "21"}});
  // Written after the defaults above, so a field named in both takes the test's value. The
  // assertion needs a function returning void; a failure is recorded and leaves this helper, not
  // the calling test.
  if (more.size() > 0) {
    ASSERT_TRUE(game_fixture::set_agent(dir, kCaller, more));
  }
}

using game_fixture::agent_at;

// Quits from the zone map and reads the stored agent back.
game_fixture::Agent quit_and_read(PtyProgram& game, const GameDir& dir) {
  // The game must be back on the map and waiting for a key here, since a pause or a question would
  // take the Q instead. Waiting for the exit before reading means the record holds what quitting
  // stored.
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10);
  auto agent = game_fixture::read_agent(dir, kCaller);
  EXPECT_TRUE(agent.has_value());
  // This function returns a value, so it can't use ASSERT. A missing record is reported by the
  // EXPECT above, and the empty Agent lets the caller's comparisons run without touching an empty
  // optional.
  return agent.value_or(game_fixture::Agent{});
}

// One step through a door between two zones. The key is a keypad direction (6 east, 4 west, 8
// north, 2 south) and must lead from (row, col) to the door cell, one step away.
struct DoorWalk {
  const char* name;
  int zone, row, col;      // where the agent stands
  const char* key;         // the step onto the door
  int door_row, door_col;  // the door
  int next, level;         // the zone reached and its droid level
  int arrive_row, arrive_col;
  int stored_row, stored_col;  // an exit cell is stored one step inward
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in failure messages
// instead of the struct's raw bytes.
void PrintTo(const DoorWalk& c, std::ostream* os) { *os << c.name; }

class ZoneDoor : public ::testing::TestWithParam<DoorWalk> {};

// Both zones are drawn by the test, so neither the step nor the arrival depends on another layout.
// The screen is checked before quitting and the record after it, because the two hold different
// cells.
TEST_P(ZoneDoor, LeadsToTheNeighbourOnItsArrivalCell) {
  const DoorWalk& w = GetParam();
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  world::Layout from = world::open_zone();
  // The door replaces a free cell just inside the rim: columns 2 and 53 and rows 2 and 15 are the
  // outermost free ones, next to the walls at 1, 54 and 16.
  from.put(w.door_row, w.door_col, '/');
  ASSERT_TRUE(world::write_zone(dir, w.zone, from));
  ASSERT_TRUE(world::write_zone(dir, w.next, world::open_zone()));
  place_agent(dir, w.zone, w.row, w.col);

  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  game.type(w.key);
  // Waiting for the new zone's own number makes sure the map has changed before the arrival cell
  // is looked at; the old map would still show the previous number.
  ASSERT_TRUE(game.wait_for(world::danger_line(w.next, w.level))) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  EXPECT_TRUE(agent_at(game, w.arrive_row, w.arrive_col)) << game.screen().dump();

  const auto agent = quit_and_read(game, dir);
  EXPECT_EQ(agent.num("p_zone"), w.next);
  // For the right door the agent is seen at (9, 2) but stored at (9, 3), which is index 8 * 54 + 2
  // = 434.
  EXPECT_EQ(agent.num("p_position"), world::zone_cell(w.stored_row, w.stored_col));
}

// Zones are numbered down columns of ten: right adds 10 (5 to 15), left takes 10 away (15 to 5),
// down adds 1 and up takes 1 away. Leaving 10 by the bottom therefore reaches 11, at the top of
// the next column. Arrival is on the side opposite the door used.
INSTANTIATE_TEST_SUITE_P(
    Walks, ZoneDoor,
    ::testing::Values(
        DoorWalk{"Right", 5, 9, 52, "6", 9, 53, 15, 16, 9, 2, 9, 3},
        DoorWalk{"BottomToNextColumn", 10, 14, 35, "2", 15, 35, 11, 4, 2, 35, 3, 35},
        DoorWalk{"Top", 12, 3, 35, "8", 2, 35, 11, 4, 15, 35, 14, 35},
        DoorWalk{"Left", 15, 9, 3, "4", 9, 2, 5, 17, 9, 53, 9, 52},
        // A door in a corner of the interior counts as the right door.
        DoorWalk{"CornerIsRight", 23, 14, 53, "2", 15, 53, 33, 7, 9, 2, 9, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// A door whose neighbour's number would fall outside 1 to 100. There are no arrival fields because
// the agent is expected to stay at (row, col).
struct OutOfWorld {
  const char* name;
  int zone, row, col;
  const char* key;
  int door_row, door_col;
};

void PrintTo(const OutOfWorld& c, std::ostream* os) { *os << c.name; }

class ZoneEdge : public ::testing::TestWithParam<OutOfWorld> {};

TEST_P(ZoneEdge, DoorOutOfTheWorldLeavesTheAgentWhereItStood) {
  const OutOfWorld& w = GetParam();
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  world::Layout z = world::open_zone();
  z.put(w.door_row, w.door_col, '/');
  ASSERT_TRUE(world::write_zone(dir, w.zone, z));
  place_agent(dir, w.zone, w.row, w.col);

  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  game.type(w.key);
  // A refused step draws no new danger line to wait for, so the test waits for the game's reply
  // and then looks at the cells.
  ASSERT_TRUE(game.wait_reply());
  EXPECT_TRUE(agent_at(game, w.row, w.col)) << game.screen().dump();
  // The door glyph must still be visible; the agent's figure would cover it if the step had been
  // taken.
  EXPECT_EQ(game.screen().cell(w.door_row, w.door_col).ch, U'/') << game.screen().dump();

  const auto agent = quit_and_read(game, dir);
  EXPECT_EQ(agent.num("p_zone"), w.zone);
  // No inward shift applies here: the stored cell is the very one the agent started from.
  EXPECT_EQ(agent.num("p_position"), world::zone_cell(w.row, w.col));
}

// The neighbours would be 95 + 10 = 105, 100 + 1 = 101, 1 - 1 = 0 and 7 - 10 = -3, one case for
// each side of the map.
INSTANTIATE_TEST_SUITE_P(
    Edges, ZoneEdge,
    ::testing::Values(OutOfWorld{"RightOfZone95", 95, 9, 52, "6", 9, 53},
                      OutOfWorld{"BottomOfZone100", 100, 14, 35, "2", 15, 35},
                      OutOfWorld{"TopOfZone1", 1, 3, 35, "8", 2, 35},
                      OutOfWorld{"LeftOfZone7", 7, 9, 3, "4", 9, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZoneMap, WaysIntoTheCenter) {
  struct Way {
    unsigned char glyph;
    int row, col;  // the door; the agent stands west of it
  };
  // Both doors lie well inside the map. A '/' on the outermost free cells leads to a neighbouring
  // zone, while the one at (9, 30) leads into the center like '>'. Each pass builds its own
  // directory and program, so nothing carries over.
  for (const Way& way : {Way{'>', 5, 20}, Way{'/', 9, 30}}) {
    SCOPED_TRACE(std::string(1, static_cast<char>(way.glyph)));
    GameDir dir;
    ASSERT_TRUE(dir.ok()) << dir.error();
    world::Layout z = world::open_zone();
    z.put(way.row, way.col, way.glyph);
    ASSERT_TRUE(world::write_zone(dir, 8, z));
    place_agent(dir, 8, way.row, way.col - 1);
    PtyProgram game(game_fixture::local_play(dir, kCaller));
    ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
    ASSERT_TRUE(game.wait_reply());
    game.type("6");
    ASSERT_TRUE(game.wait_for("CENTER LOBBY")) << game.last_failure();
    ASSERT_TRUE(game.wait_reply());
    // Entering the center puts the agent above the exit, row 15, column 13.
    EXPECT_TRUE(agent_at(game, 15, 13)) << game.screen().dump();
    game.type("2");  // out through the exit: back on the zone map where it left
    ASSERT_TRUE(game.wait_for(world::danger_line(8, 26))) << game.last_failure();
    ASSERT_TRUE(game.wait_reply());
    // The agent returns to the cell west of the door, not onto the door itself; for '>' that is
    // (5, 19).
    EXPECT_TRUE(agent_at(game, way.row, way.col - 1)) << game.screen().dump();
    const auto agent = quit_and_read(game, dir);
    // Module 2 again: the visit to the center must not leave its own module number in the record.
    EXPECT_EQ(agent.num("p_flag1a"), 2);
  }
}

TEST(ZoneMap, ComingBackFromTheCenterReloadsTheZone) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  world::Layout z = world::open_zone();
  z.put(5, 15, 0x04);
  z.put(5, 20, '>');
  ASSERT_TRUE(world::write_zone(dir, 8, z));
  // Starting from zero gleckles makes the final amount equal to what the diamond paid.
  place_agent(dir, 8, 5, 14, {{"p_gleckles", "0"}});
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  // Five steps east from column 14 cross the diamond at column 15 and stop at column 19, just
  // short of the door at column 20.
  for (const char* key : {"6", "6", "6", "6", "6"}) {
    game.type(key);
    ASSERT_TRUE(game.wait_reply());
  }
  EXPECT_TRUE(agent_at(game, 5, 19)) << game.screen().dump();
  EXPECT_EQ(game.screen().cell(5, 15).ch, U' ') << "picked up\n" << game.screen().dump();
  game.type("6");
  ASSERT_TRUE(game.wait_for("CENTER LOBBY")) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  game.type("2");
  ASSERT_TRUE(game.wait_for(world::danger_line(8, 26))) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  // The layout's own diamond is back; it was paid only once.
  EXPECT_EQ(game.screen().cell(5, 15).ch, U'♦') << game.screen().dump();
  const auto agent = quit_and_read(game, dir);
  // Zone 8 has level 26 and a diamond pays the level plus 24, so one pickup gives 50; a second
  // payment would show as 100.
  EXPECT_EQ(agent.num("p_gleckles"), 26 + 24);
}

// battles is the stored p_battle value, kept as text because agent fields are set as strings; pays
// is the expected gain on top of the starting 1000.
struct DiamondPay {
  const char* name;
  int zone;
  const char* battles;
  long pays;
};

void PrintTo(const DiamondPay& c, std::ostream* os) { *os << c.name; }

class ZoneDiamond : public ::testing::TestWithParam<DiamondPay> {};

TEST_P(ZoneDiamond, PaysByTheZonesLevelAndUsesUpTheQuota) {
  const DiamondPay& d = GetParam();
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  world::Layout z = world::open_zone();
  z.put(9, 11, 0x04);
  ASSERT_TRUE(world::write_zone(dir, d.zone, z));
  place_agent(dir, d.zone, 9, 10,
              {{"p_gleckles", "1000"}, {"p_battle", d.battles}, {"p_quota", "30"}});
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  // Checked before the step, since the agent's figure will stand on this cell afterwards.
  EXPECT_EQ(game.screen().cell(9, 11).ch, U'♦');
  EXPECT_EQ(game.screen().cell(9, 11).fg, 14);
  game.type("6");
  // The new total is awaited on the screen first, for example 1076 in zone 42, and compared with
  // the stored record at the end.
  ASSERT_TRUE(game.wait_for(std::to_string(1000 + d.pays))) << game.last_failure();
  ASSERT_TRUE(game.wait_for("Gleckle Quota:      29")) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  game.type("4");  // the diamond is gone from the cell left behind
  ASSERT_TRUE(game.wait_reply());
  EXPECT_EQ(game.screen().cell(9, 11).ch, U' ') << game.screen().dump();
  const auto agent = quit_and_read(game, dir);
  EXPECT_EQ(agent.num("p_gleckles"), 1000 + d.pays);
  EXPECT_EQ(agent.num("p_quota"), 29);
}

// Zone 42 has level 52, so its diamond pays 52 + 24 = 76. With no battles left the same zone pays
// 25, the amount zone 1 gives.
INSTANTIATE_TEST_SUITE_P(Pay, ZoneDiamond,
                         ::testing::Values(DiamondPay{"Zone42", 42, "10", 76},
                                           DiamondPay{"Zone1", 1, "10", 25},
                                           DiamondPay{"NoBattlesLeft", 42, "0", 25}),
                         [](const auto& info) { return std::string(info.param.name); });

// Zone 61 is entered first so that its level 9 is in force when the agent walks down into 62. The
// bottom door sets it down at (2, 35), one step above the diamond, which then pays 9 + 24 = 33.
TEST(ZoneMap, DiamondInAZoneWithoutALevelPaysTheLevelInForce) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  world::Layout from = world::open_zone();
  from.put(15, 35, '/');
  ASSERT_TRUE(world::write_zone(dir, 61, from));  // level 9
  world::Layout to = world::open_zone();
  to.put(3, 35, 0x04);
  ASSERT_TRUE(world::write_zone(dir, 62, to));    // no level of its own
  place_agent(dir, 61, 14, 35, {{"p_gleckles", "0"}, {"p_quota", "0"}});
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  game.type("2");
  ASSERT_TRUE(game.wait_for(world::danger_line(62, 9))) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  game.type("2");
  ASSERT_TRUE(game.wait_reply());
  const auto agent = quit_and_read(game, dir);
  EXPECT_EQ(agent.num("p_gleckles"), 33);
  EXPECT_EQ(agent.num("p_quota"), 0);  // an empty quota stays empty
}

TEST(ZoneMap, WallsAndLockedDroidDoorsHoldTheAgentBack) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  world::Layout z = world::open_zone();
  z.put(9, 11, 0xB1);  // a wall east
  z.put(8, 10, '\\');  // a droid door north (its key quest comes later)
  ASSERT_TRUE(world::write_zone(dir, 20, z));
  place_agent(dir, 20, 9, 10);
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  // Three pushes against the wall show that repeating the step doesn't break through. The droid
  // door comes last because it opens a message that would take the next key.
  for (const char* key : {"6", "6", "6", "8"}) {
    game.type(key);
    ASSERT_TRUE(game.wait_reply());
    EXPECT_TRUE(agent_at(game, 9, 10)) << "after " << key << "\n" << game.screen().dump();
  }
  EXPECT_EQ(game.screen().cell(9, 11).ch, U'▒');
  // The locked door says which key it wants and waits for a key.
  EXPECT_TRUE(game.screen().contains("BROWN DROID DOOR")) << game.screen().dump();
  // Dismisses the door's message; without this the following 2 would answer the pause instead of
  // moving the agent.
  game.type(" ");
  ASSERT_TRUE(game.wait_reply());
  game.type("2");  // a free cell is still walkable
  ASSERT_TRUE(game.wait_reply());
  EXPECT_TRUE(agent_at(game, 10, 10)) << game.screen().dump();
  const auto agent = quit_and_read(game, dir);
  EXPECT_EQ(agent.num("p_position"), world::zone_cell(10, 10));
}

TEST(ZoneMap, GlyphsAreDrawnInTheirColours) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  world::Layout z = world::open_zone();
  // code is the code page 437 byte stored in the layout, shown the Unicode character expected on
  // the screen, and fg the expected foreground colour.
  struct Glyph {
    unsigned char code;
    char32_t shown;
    int fg;
  };
  const Glyph glyphs[] = {{'~', U'~', 9},   {0xDA, U'┌', 10}, {0xB1, U'▒', 1},
                          {0x06, U'♠', 2},  {0x1E, U'▲', 5},  {'>', U'>', 14},
                          {0xFE, U'■', 10}, {'#', U'#', 1},
                          // Table data, never a format: a per-cent sign shows as itself.
                          {'%', U'%', 1}};
  int col = 5;
  // The nine glyphs fill row 5 from column 5 to column 13. The agent is placed on row 12, so its
  // figure covers none of them.
  for (const Glyph& g : glyphs) z.put(5, col++, g.code);
  ASSERT_TRUE(world::write_zone(dir, 30, z));
  place_agent(dir, 30, 12, 40);
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  // Back to the first column: the second pass must visit the cells in the order they were put. The
  // increment happens while the cell is read, hence the col - 1 in the messages.
  col = 5;
  for (const Glyph& g : glyphs) {
    const auto cell = game.screen().cell(5, col++);
    EXPECT_EQ(cell.ch, g.shown) << "column " << col - 1;
    EXPECT_EQ(cell.fg, g.fg) << "column " << col - 1;
  }
  EXPECT_EQ(game.screen().cell(1, 1).fg, 10);  // the rim of walls
  EXPECT_TRUE(game.screen().contains(world::danger_line(30, 30))) << game.screen().dump();
}

// The same glyph is a locked droid door in zone 20, but in zone 42 it asks a question, and
// declining still lets the agent step onto the cell.
TEST(ZoneMap, DoctorXyborsDoorAsksFirst) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  world::Layout z = world::open_zone();
  z.put(9, 11, '\\');
  ASSERT_TRUE(world::write_zone(dir, 42, z));
  place_agent(dir, 42, 9, 10);
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  game.type("6");
  ASSERT_TRUE(game.wait_for("DR. XYBOR'S DOOR!")) << game.last_failure();
  ASSERT_TRUE(game.wait_for("(N)o")) << game.last_failure();
  game.type("N");  // declined: the agent stands on the door
  ASSERT_TRUE(game.wait_reply());
  EXPECT_FALSE(game.screen().contains("DR. XYBOR'S DOOR!")) << game.screen().dump();
  EXPECT_TRUE(agent_at(game, 9, 11)) << game.screen().dump();
  const auto agent = quit_and_read(game, dir);
  // The door cell is stored as it stands, index 8 * 54 + 10 = 442, with no inward shift.
  EXPECT_EQ(agent.num("p_position"), world::zone_cell(9, 11));
  EXPECT_EQ(agent.num("p_flag1a"), 2);
}

// Reads the record twice: once while the program is still running in the battle, and once after
// the call has dropped.
TEST(ZoneMap, DoctorXyborsDoorAcceptedEntersHisBattle) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  world::Layout z = world::open_zone();
  z.put(9, 11, '\\');
  ASSERT_TRUE(world::write_zone(dir, 42, z));
  place_agent(dir, 42, 9, 10);
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  game.type("6");
  ASSERT_TRUE(game.wait_for("(N)o")) << game.last_failure();
  game.type("Y");
  ASSERT_TRUE(game.wait_reply());
  // The change of module is stored at once, with the door cell as the
  // place the agent left the map from.
  auto during = game_fixture::read_agent(dir, kCaller);
  ASSERT_TRUE(during.has_value());
  // Module 5 is the battle, already in the record although the game has not ended.
  EXPECT_EQ(during->num("p_flag1a"), 5);
  EXPECT_EQ(during->num("p_position"), world::zone_cell(9, 11));
  // A call that ends in the battle resumes on the zone map at the door.
  game.hang_up();
  // The program must have ended before the second read, or the record could still show module 5.
  // The exit code is left unchecked.
  game.wait_exit();
  const auto after = game_fixture::read_agent(dir, kCaller);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->num("p_flag1a"), 2);
  EXPECT_EQ(after->num("p_zone"), 42);
  EXPECT_EQ(after->num("p_position"), world::zone_cell(9, 11));
}

TEST(ZoneMap, DoctorXyborsDoorAfterHisCapture) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  world::Layout z = world::open_zone();
  z.put(9, 11, '\\');
  ASSERT_TRUE(world::write_zone(dir, 42, z));
  // With p_flag2 set to 1 the door shows a text and a pause in place of the yes-or-no question.
  place_agent(dir, 42, 9, 10, {{"p_flag2", "1"}});
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  game.type("6");
  ASSERT_TRUE(game.wait_for("hangs open on empty rooms")) << game.last_failure();
  // The text replaces the map's status box, so the danger line awaited after the key proves that
  // the map was drawn again.
  EXPECT_FALSE(game.screen().contains("Map/Danger:")) << game.screen().dump();
  game.type(" ");
  ASSERT_TRUE(game.wait_for(world::danger_line(42, 52))) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  EXPECT_TRUE(agent_at(game, 9, 11)) << game.screen().dump();
}

}  // namespace
