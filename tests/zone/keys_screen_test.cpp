// The key quests under the real program, on small drawn zones: a droid door
// drawn in its region's colour, what touching it shows and starts in every
// ring of keys, and an open door passed through.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/fixture/game_dir.h"
#include "tests/fixture/screen_text.h"
#include "tests/fixture/world.h"
#include "tests/harness/pty_program.h"
#include "tests/harness/screen.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

const char* const kCaller = "Kay Quester";

// An agent refreshed today (the fixture's date) on the zone map.
void place_agent(const GameDir& dir, int zone, int row, int col, int keyquest) {
  game_fixture::add_agent(dir, kCaller, "Quester",
                          {{"p_flag1a", "2"},
                           {"p_zone", std::to_string(zone)},
                           {"p_position", std::to_string(world::zone_cell(row, col))},
                           {"p_invent1", std::to_string(keyquest)},
                           {"p_rank", "6"},
                           {"p_year", "1995"},
                           {"p_month", "10"},
                           {"p_day", "21"}});
}

// The first line of text `number` as the screen shows it: colour codes out.
std::string shown_line(const GameDir& dir, int number) {
  for (const auto& r : game_fixture::read_records(dir, "talk")) {
    if (r.num("t_number") != number) continue;
    std::string raw = r.text("t_talk"), out;
    bool code = false;
    for (char c : raw) {
      if (c == '`') code = !code;
      else if (!code) out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return harness::cp437_to_utf8(out);
  }
  return "text " + std::to_string(number) + " missing";
}

struct DoorTouch {
  const char* name;
  int zone;          // a zone of the door's region
  int keyquest;      // before
  int door_colour;   // the PC colour the door is drawn in
  int first, second; // texts at rows 17 and 19 (0: none); 0, 0: the door opens
  int after;         // p_keyquest stored
};

void PrintTo(const DoorTouch& c, std::ostream* os) { *os << c.name; }

class KeyDoor : public ::testing::TestWithParam<DoorTouch> {};

// The door stands on the right rim at (9, 53); the agent one step west.
TEST_P(KeyDoor, TouchShowsItsTextsOrOpens) {
  const DoorTouch& c = GetParam();
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  world::Layout z = world::open_zone();
  z.put(9, 53, '\\');
  ASSERT_TRUE(world::write_zone(dir, c.zone, z));
  ASSERT_TRUE(world::write_zone(dir, c.zone + 10, world::open_zone()));
  place_agent(dir, c.zone, 9, 52, c.keyquest);

  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game.wait_quiet());
  EXPECT_EQ(game.screen().cell(9, 53).ch, U'\\');
  EXPECT_EQ(game.screen().cell(9, 53).fg, c.door_colour) << game.screen().dump_colours();
  game.type("6");
  ASSERT_TRUE(game.wait_quiet());
  if (c.first == 0) {
    // Through the door: the agent arrives beside the door of the zone right of it.
    EXPECT_TRUE(game.screen().contains(world::danger_line(c.zone + 10, 0).substr(0, 20)));
    EXPECT_TRUE(game_fixture::agent_at(game, 9, 2)) << game.screen().dump();
  } else {
    EXPECT_TRUE(game_fixture::agent_at(game, 9, 52)) << game.screen().dump();
    EXPECT_EQ(game.screen().row_text(17), shown_line(dir, c.first)) << game.screen().dump();
    EXPECT_EQ(game.screen().row_text(19), c.second ? shown_line(dir, c.second) : "")
        << game.screen().dump();
    EXPECT_TRUE(game.screen().contains("Any Key")) << game.screen().dump();
    game.type(" ");
    ASSERT_TRUE(game.wait_quiet());
    for (int row = 17; row <= 20; ++row) EXPECT_EQ(game.screen().row_text(row), "") << row;
    EXPECT_TRUE(game_fixture::agent_at(game, 9, 52)) << game.screen().dump();
  }
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10);
  const auto agent = game_fixture::read_agent(dir, kCaller);
  ASSERT_TRUE(agent.has_value());
  EXPECT_EQ(agent->num("p_invent1"), c.after);
  EXPECT_EQ(agent->num("p_zone"), c.first == 0 ? c.zone + 10 : c.zone);
}

INSTANTIATE_TEST_SUITE_P(
    Rings, KeyDoor,
    ::testing::Values(
        // A new agent: a red door starts the red quest; a light green door
        // names the missing keys and starts nothing.
        DoorTouch{"NewAgentRedStartsItsQuest", 4, 0, 4, 292, 0, 1},
        DoorTouch{"NewAgentLightGreenIsLocked", 2, 0, 10, 293, 295, 0},
        DoorTouch{"RedOwnedOpensRed", 4, 2, 4, 0, 0, 2},
        DoorTouch{"RedOwnedStartsLightGreen", 2, 2, 10, 293, 294, 3},
        DoorTouch{"LightGreenRunningSaysOnlyItsName", 2, 3, 10, 293, 0, 3},
        DoorTouch{"CyanOwnedStartsPurple", 7, 8, 13, 302, 303, 9},
        DoorTouch{"PurpleRunningLocksWhite", 26, 9, 15, 305, 307, 9},
        DoorTouch{"BlueOwnedStartsLightCyan", 10, 18, 11, 317, 318, 19},
        DoorTouch{"EveryKeyOpensLightCyan", 10, 20, 11, 0, 0, 20}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
