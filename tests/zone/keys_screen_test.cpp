// The key quests under the real program, on small drawn zones: a droid door
// drawn in its region's colour, what touching it shows and starts in every
// ring of keys, an open door passed through; each ring's items hidden in its
// quest zone, the vault entered from one of them and its key taken; the
// chief tester's way straight into the vault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "tests/fixture/dice.h"
#include "tests/fixture/game_dir.h"
#include "tests/fixture/screen_text.h"
#include "tests/fixture/shipped.h"
#include "tests/fixture/world.h"
#include "tests/harness/pty_program.h"
#include "tests/harness/screen.h"
#include "share/world.h"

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

// Dice with which no battle offer or roaming stranger breaks into a walk.
game_fixture::Play quiet() {
  game_fixture::Play play;
  play.random = game_fixture::quiet_dice();
  return play;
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

  PtyProgram game(game_fixture::local_play(dir, kCaller, quiet()));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  EXPECT_EQ(game.screen().cell(9, 53).ch, U'\\');
  EXPECT_EQ(game.screen().cell(9, 53).fg, c.door_colour) << game.screen().dump_colours();
  game.type("6");
  ASSERT_TRUE(game.wait_reply());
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
    ASSERT_TRUE(game.wait_reply());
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

struct Item {
  int row, col;
};

// The hidden items the screen shows: character 20 drawn black on black.
std::vector<Item> hidden_items(PtyProgram& game) {
  std::vector<Item> items;
  const harness::Screen& s = game.screen();
  for (int row = 1; row <= 16; ++row)
    for (int col = 1; col <= 54; ++col)
      if (s.cell(row, col).ch == U'¶') items.push_back({row, col});
  return items;
}

// One step of an agent at (row, col) toward (to_row, to_col) on an open zone.
char toward(int row, int col, int to_row, int to_col) {
  const int dr = (to_row > row) - (to_row < row), dc = (to_col > col) - (to_col < col);
  static const char keys[3][3] = {{'7', '8', '9'}, {'4', '5', '6'}, {'1', '2', '3'}};
  return keys[dr + 1][dc + 1];
}

struct Ring {
  const char* name;
  int key;         // the running quest
  int zone;        // the zone hiding its items
  int other_zone;  // a zone that hides another quest's items
};

void PrintTo(const Ring& c, std::ostream* os) { *os << c.name; }

class KeyRing : public ::testing::TestWithParam<Ring> {};

TEST_P(KeyRing, ItemsHiddenInItsZoneLeadToTheVaultAndItsKey) {
  const Ring& r = GetParam();
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  ASSERT_TRUE(world::write_zone(dir, r.zone, world::open_zone()));
  place_agent(dir, r.zone, 9, 27, r.key);

  PtyProgram game(game_fixture::local_play(dir, kCaller, quiet()));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  std::vector<Item> items = hidden_items(game);
  // Eleven, unless one lies under the agent's own glyph.
  ASSERT_GE(items.size(), 10u) << game.screen().dump();
  ASSERT_LE(items.size(), 11u) << game.screen().dump();
  for (const Item& i : items) {
    EXPECT_EQ(game.screen().cell(i.row, i.col).fg, 0) << i.row << "," << i.col;
    EXPECT_LT(i.col, 53);
  }

  // Walk to the nearest; any item on the way starts the vault as well.
  int row = 9, col = 27;
  const Item target = *std::min_element(items.begin(), items.end(), [&](const Item& a, const Item& b) {
    return std::max(std::abs(a.row - row), std::abs(a.col - col)) <
           std::max(std::abs(b.row - row), std::abs(b.col - col));
  });
  for (int guard = 0; guard < 60; ++guard) {
    const char k = toward(row, col, target.row, target.col);
    const int dr = k == '7' || k == '8' || k == '9' ? -1 : k == '1' || k == '2' || k == '3' ? 1 : 0;
    const int dc = k == '7' || k == '4' || k == '1' ? -1 : k == '9' || k == '6' || k == '3' ? 1 : 0;
    if (game.screen().cell(row + dr, col + dc).ch == U'¶') {
      game.type(std::string(1, k));
      row += dr;
      col += dc;
      break;
    }
    ASSERT_TRUE(game_fixture::press_settled(game, k)) << game.last_failure();
    row += dr;
    col += dc;
    ASSERT_TRUE(game_fixture::agent_at(game, row, col)) << game.screen().dump();
  }
  ASSERT_TRUE(game.wait_for(shown_line(dir, 320))) << game.last_failure();
  ASSERT_TRUE(game.wait_for("Any Key")) << game.last_failure();
  ASSERT_TRUE(game_fixture::press_settled(game, ' ')) << game.last_failure();
  ASSERT_TRUE(game.screen().contains("Key Quest Life")) << game.screen().dump();

  std::string why;
  ASSERT_TRUE(shipped::cross_vault(game, why)) << why;
  // The key of this quest's colour, in that colour.
  const shipped::VaultWalk& walk = shipped::vault_walk();
  ASSERT_EQ(game.screen().cell(walk.rows.back(), walk.cols.back()).ch, U'¶') << game.screen().dump();
  EXPECT_EQ(game.screen().cell(walk.rows.back(), walk.cols.back()).fg, key_pc_colour(r.key));
  game.type(std::string(1, walk.keys.back()));
  ASSERT_TRUE(game.wait_for(shown_line(dir, 238 + (r.key + 1) / 2))) << game.last_failure();
  ASSERT_TRUE(game.wait_for("Any Key")) << game.last_failure();
  ASSERT_TRUE(game_fixture::press_settled(game, ' ')) << game.last_failure();
  // Back on the zone map where the item lay.
  EXPECT_TRUE(game_fixture::agent_at(game, row, col)) << game.screen().dump();
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10);
  auto agent = game_fixture::read_agent(dir, kCaller);
  ASSERT_TRUE(agent.has_value());
  EXPECT_EQ(agent->num("p_invent1"), r.key + 1);
  EXPECT_EQ(agent->num("p_flag1a"), 2);
  EXPECT_EQ(agent->num("p_zone"), r.zone);
  EXPECT_EQ(agent->num("p_position"), world::zone_cell(row, col));

  // With the key owned, or in another quest's zone, nothing is hidden.
  for (int zone : {r.zone, r.other_zone}) {
    ASSERT_TRUE(game_fixture::set_agent(dir, kCaller, {{"p_zone", std::to_string(zone)}}));
    ASSERT_TRUE(world::write_zone(dir, zone, world::open_zone()));
    PtyProgram again(game_fixture::local_play(dir, kCaller, quiet()));
    ASSERT_TRUE(game_fixture::known_agent(again)) << again.last_failure();
    ASSERT_TRUE(again.wait_reply());
    EXPECT_TRUE(hidden_items(again).empty()) << "zone " << zone << "\n" << again.screen().dump();
    again.type("Q");
    EXPECT_EQ(again.wait_exit(), 10);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Quests, KeyRing,
    ::testing::Values(Ring{"Red", 1, 21, 3}, Ring{"LightGreen", 3, 3, 21}, Ring{"LightBlue", 5, 14, 6},
                      Ring{"Cyan", 7, 6, 14}, Ring{"Purple", 9, 18, 20}, Ring{"White", 11, 20, 18},
                      Ring{"Brown", 13, 40, 58}, Ring{"Green", 15, 58, 40}, Ring{"Blue", 17, 34, 98},
                      Ring{"LightCyan", 19, 98, 34}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyItems, NoBattlesLeftHidesNothingAndTheAgentWalksOver) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  ASSERT_TRUE(world::write_zone(dir, 3, world::open_zone()));
  place_agent(dir, 3, 9, 27, 3);
  ASSERT_TRUE(game_fixture::set_agent(dir, kCaller, {{"p_battle", "0"}}));
  PtyProgram game(game_fixture::local_play(dir, kCaller, quiet()));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  EXPECT_TRUE(hidden_items(game).empty()) << game.screen().dump();
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10);
}

struct TesterKey {
  const char* name;
  bool chief_tester;
  int keyquest;
  int key_text;  // shown when the key is taken; 0: none (no quest runs)
  int after;
};

void PrintTo(const TesterKey& c, std::ostream* os) { *os << c.name; }

class ChiefTesterVault : public ::testing::TestWithParam<TesterKey> {};

TEST_P(ChiefTesterVault, ExclamationMarkOpensTheVault) {
  const TesterKey& c = GetParam();
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  if (c.chief_tester) dir.config({std::string("Tester ") + kCaller});
  ASSERT_TRUE(world::write_zone(dir, 5, world::open_zone()));
  place_agent(dir, 5, 9, 27, c.keyquest);
  PtyProgram game(game_fixture::local_play(dir, kCaller, quiet()));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  game.type("!");
  ASSERT_TRUE(game.wait_reply());
  if (!c.chief_tester) {
    // Nothing at all, not even a step.
    EXPECT_TRUE(game_fixture::agent_at(game, 9, 27)) << game.screen().dump();
    EXPECT_FALSE(game.screen().contains("Key Quest Life"));
  } else {
    ASSERT_TRUE(game.screen().contains("Key Quest Life")) << game.screen().dump();
    std::string why;
    ASSERT_TRUE(shipped::cross_vault(game, why)) << why;
    game.type(std::string(1, shipped::vault_walk().keys.back()));
    if (c.key_text) {
      ASSERT_TRUE(game.wait_for(shown_line(dir, c.key_text))) << game.last_failure();
    }
    ASSERT_TRUE(game.wait_for("Any Key")) << game.last_failure();
    ASSERT_TRUE(game_fixture::press_settled(game, ' ')) << game.last_failure();
    // Back where the agent stood on the zone map.
    EXPECT_TRUE(game_fixture::agent_at(game, 9, 27)) << game.screen().dump();
  }
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10);
  const auto agent = game_fixture::read_agent(dir, kCaller);
  ASSERT_TRUE(agent.has_value());
  EXPECT_EQ(agent->num("p_invent1"), c.after);
  EXPECT_EQ(agent->num("p_flag1a"), 2);
  EXPECT_EQ(agent->num("p_position"), world::zone_cell(9, 27));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ChiefTesterVault,
    ::testing::Values(TesterKey{"QuestRunningTakesItsKey", true, 5, 241, 6},
                      TesterKey{"NoQuestRunningTakesNothing", true, 6, 0, 6},
                      TesterKey{"AnyoneElseGetsNothing", false, 5, 0, 5}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
