// Dr. Xybor captured in his lair and the destroyers roll, which every node
// reads from the shared `destroys` table: the capture on one node is on the
// roll another node shows while the first still plays.
#include <gtest/gtest.h>

#include <string>

#include "tests/fixture/game_dir.h"
#include "tests/fixture/world.h"
#include "tests/harness/pty_program.h"
#include "tests/mission/maps.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

const char* const kCaptor = "Xena Hunter";
const char* const kReader = "Nils Node";

game_fixture::Play dice() {
  game_fixture::Play play;
  play.random = "479";  // every scattered heart on the cell past the map
  return play;
}

// A center of a lobby cell above the exit and the office "H" above it.
world::Layout office_center() {
  world::Layout c(16, 30, 0xDB);
  c.put(15, 13, ' ');
  c.put_room(15, 13, '0');
  for (int col = 12; col <= 14; ++col) {
    c.put(14, col, ' ');
    c.put_room(14, col, 'H');
  }
  c.put(13, 13, 0x01);
  c.put_room(13, 13, 'H');
  c.put(16, 13, ' ');
  return c;
}

void add_reader(const GameDir& dir) {
  game_fixture::add_agent(dir, kReader, "Nils",
                          {{"p_flag1a", "1"}, {"p_zone", "1"}, {"p_position", "211"}, {"p_rank", "6"},
                           {"p_exper", "20000"}, {"p_year", "1995"}, {"p_month", "10"}, {"p_day", "21"}});
}

// The reader in the office, the roll asked for with C.
bool open_roll(PtyProgram& reader) {
  if (!game_fixture::known_agent(reader)) return false;
  reader.type("8");
  if (!reader.wait_for("FIELD OFFICE")) return false;
  reader.type("C");
  return reader.wait_reply();
}

TEST(DestroyersRoll, ACaptureInTheLairIsOnAnotherNodesRoll) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  ASSERT_TRUE(world::write_zone(dir, 5, world::open_zone()));
  ASSERT_TRUE(world::write_center(dir, office_center()));
  test_map lair(MAP_LAIR);
  lair.put(5, 4, MG_PERSON);
  ASSERT_TRUE(world::write_mission(dir, 97, lair.glyph, lair.room, lair.item));
  dir.config({std::string("Tester ") + kCaptor});
  game_fixture::add_agent(dir, kCaptor, "Xena",
                          {{"p_flag1a", "2"}, {"p_zone", "5"}, {"p_position", std::to_string(world::zone_cell(8, 20))},
                           {"p_rank", "9"}, {"p_exper", "50000"}, {"p_mission", "15"}, {"p_tries", "17"},
                           {"p_trapsc", "321"}, {"p_year", "1995"}, {"p_month", "10"}, {"p_day", "21"}});
  add_reader(dir);

  PtyProgram captor(game_fixture::local_play(dir, kCaptor, dice()));
  ASSERT_TRUE(game_fixture::known_agent(captor)) << captor.last_failure();
  captor.type("&");
  ASSERT_TRUE(captor.wait_for("Mission Life:")) << captor.last_failure();
  captor.wait_reply();
  EXPECT_EQ(captor.screen().cell(5, 2).ch, U'☻');
  captor.type("6");
  captor.wait_reply();
  captor.type("6");
  ASSERT_TRUE(captor.wait_for("YOU CAPTURED DR. XYBOR!")) << captor.last_failure();
  // The capture's pause, then the promotions its experience brings.
  for (int key = 0; key < 20 && !captor.screen().contains("Map/Danger:"); ++key) {
    captor.type(" ");
    captor.wait_reply();
  }
  ASSERT_TRUE(captor.wait_for("Map/Danger:")) << captor.last_failure();

  const auto entries = game_fixture::read_records(dir, "destroys");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].text("d_alias"), "Xena");
  EXPECT_EQ(entries[0].num("d_exper"), 150000);
  EXPECT_EQ(entries[0].num("d_mission"), 15);
  EXPECT_EQ(entries[0].num("d_tries"), 17);
  EXPECT_EQ(entries[0].num("d_trapsc"), 321);
  EXPECT_EQ(entries[0].num("d_year"), 1995);
  auto stored = game_fixture::read_agent(dir, kCaptor);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->num("p_flag2"), 1);  // p_drhead: the doctor is caught

  // The captor still plays on its node while another node reads the roll.
  const std::string drop = dir.door_sys(kReader, 2);
  PtyProgram reader(game_fixture::door_play(dir, drop, 2, dice()));
  ASSERT_TRUE(open_roll(reader)) << reader.last_failure();
  ASSERT_TRUE(reader.wait_for("XYBOR HEADS!! DR. XYBOR DESTROYERS")) << reader.last_failure();
  EXPECT_EQ(reader.screen().row_text(5), "│  Xena            9          150000      15/ 17         321     10/21/1995    │")
      << reader.screen().dump();
  reader.hang_up();
  EXPECT_EQ(reader.wait_exit(), 10);
  captor.type("Q");
  EXPECT_EQ(captor.wait_exit(), 10);
}

TEST(DestroyersRoll, EmptyThenSixteenToAPage) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  ASSERT_TRUE(world::write_center(dir, office_center()));
  add_reader(dir);
  {
    PtyProgram reader(game_fixture::local_play(dir, kReader, dice()));
    ASSERT_TRUE(open_roll(reader)) << reader.last_failure();
    EXPECT_TRUE(reader.screen().contains("NO XYBOR DESTROYERS YET!")) << reader.screen().dump();
    EXPECT_TRUE(reader.screen().contains("FIELD OFFICE"));  // the center stays under it
    // After its key the center's menu line is back on row 23.
    reader.type(" ");
    ASSERT_TRUE(reader.wait_reply()) << reader.last_failure();
    EXPECT_NE(reader.screen().row_text(23).find("Room"), std::string::npos) << reader.screen().dump();
    reader.hang_up();
    EXPECT_EQ(reader.wait_exit(), 10);
  }
  game_fixture::add_records(dir, "destroys", 17, {{"d_alias", "Old Hand"}, {"d_exper", "100500"}, {"d_rank", "12"}});
  PtyProgram reader(game_fixture::local_play(dir, kReader, dice()));
  ASSERT_TRUE(open_roll(reader)) << reader.last_failure();
  int listed = 0;
  for (int row = 5; row <= 21; ++row) listed += reader.screen().row_text(row).find("Old Hand") != std::string::npos;
  EXPECT_EQ(listed, 16) << reader.screen().dump();
  EXPECT_TRUE(reader.screen().contains("Continue?")) << reader.screen().dump();
  reader.type("Y");
  reader.wait_reply();
  EXPECT_NE(reader.screen().row_text(5).find("Old Hand"), std::string::npos) << reader.screen().dump();
  EXPECT_EQ(reader.screen().row_text(6).find("Old Hand"), std::string::npos);
  EXPECT_TRUE(reader.screen().contains("Any Key...")) << reader.screen().dump();
  reader.type(" ");
  ASSERT_TRUE(reader.wait_for("FIELD OFFICE")) << reader.last_failure();
  reader.hang_up();
  EXPECT_EQ(reader.wait_exit(), 10);
}

// A board's caller's agent (named NAME@TAG) has its board's tag beside its
// alias on the roll while it is in the game; an alias that only begins the
// same, or one whose agent is gone, has none.
TEST(DestroyersRoll, BoardCallersShowTheirBoardsTag) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  ASSERT_TRUE(world::write_center(dir, office_center()));
  add_reader(dir);
  game_fixture::add_agent(dir, "Anna@BBB", "Zapperman", {});
  game_fixture::add_records(dir, "destroys", 1, {{"d_alias", "Zapperman"}, {"d_exper", "300"}});
  game_fixture::add_records(dir, "destroys", 1, {{"d_alias", "Zapper"}, {"d_exper", "200"}});
  game_fixture::add_records(dir, "destroys", 1, {{"d_alias", "Nils"}, {"d_exper", "100"}});
  PtyProgram reader(game_fixture::local_play(dir, kReader, dice()));
  ASSERT_TRUE(open_roll(reader)) << reader.last_failure();
  const harness::Screen& sc = reader.screen();
  EXPECT_EQ(sc.row_text(5).substr(0, 30), "│  Zapperman@BBB   0        ") << sc.dump();
  EXPECT_EQ(sc.row_text(6).substr(0, 30), "│  Zapper          0        ") << sc.dump();
  EXPECT_EQ(sc.row_text(7).substr(0, 30), "│  Nils            0        ") << sc.dump();
  // The caller's own record is the current one again afterwards.
  reader.type(" ");
  ASSERT_TRUE(reader.wait_for("FIELD OFFICE")) << reader.last_failure();
  reader.hang_up();
  EXPECT_EQ(reader.wait_exit(), 10);
  auto nils = game_fixture::read_agent(dir, kReader);
  ASSERT_TRUE(nils);
  EXPECT_EQ(nils->text("p_alias"), "Nils");
}

}  // namespace
