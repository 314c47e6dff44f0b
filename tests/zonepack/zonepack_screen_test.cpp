// The zone pack in the real program: "Z" on the zone map, each gadget's
// effect and what it uses, and the teleport's answers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include <string>
#include <utility>
#include <vector>

#include "tests/fixture/game_dir.h"
#include "tests/fixture/world.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;
using fields = std::vector<std::pair<std::string, std::string>>;

// An agent past the beginners' hints, on cell 211 of zone 1.
void add_packer(const GameDir& dir, const fields& values) {
  game_fixture::add_agent(dir, "Pia Pack", "Pia", {{"p_rank", "6"}, {"p_exper", "30000"}});
  for (const auto& [field, value] : values) game_fixture::set_agent(dir, "Pia Pack", {{field, value}});
}

struct step {
  const char* keys;
  const char* shown;  // awaited after the keys; "" for a quiet screen
};

// Waits until the stored record shows the value (a teleport writes it when
// the agent enters its new module, once the zone's walk is done).
bool wait_stored(const GameDir& dir, const std::string& field, long value) {
  for (int tries = 0; tries < 200; ++tries) {
    auto agent = game_fixture::read_agent(dir, "Pia Pack");
    if (agent && agent->num(field) == value) return true;
    usleep(50 * 1000);
  }
  return false;
}

bool play(PtyProgram& game, const std::vector<step>& steps) {
  for (const step& s : steps) {
    game.type(s.keys);
    if (*s.shown == '\0' ? !game.wait_reply() : !game.wait_for(s.shown)) return false;
  }
  return true;
}

TEST(ZonePack, WithEveryCountAtZeroShowsThePackAndNoMenu) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  add_packer(dir, {{"p_invent3", "0"}, {"p_invent4", "0"}, {"p_invent5", "0"},
                   {"p_invent6", "0"}, {"p_invent7", "0"}, {"p_invent8", "0"}});
  PtyProgram game(game_fixture::local_play(dir, "Pia Pack"));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  game.type("Z");
  ASSERT_TRUE(game.wait_for("Transmitter:")) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  const harness::Screen& s = game.screen();
  EXPECT_EQ(s.row_text(18), "(1) Map Views:    0          (4) Radar:         0") << s.dump();
  EXPECT_EQ(s.row_text(19), "(2) Teleports:    0          (5) Invisibility:  0") << s.dump();
  EXPECT_EQ(s.row_text(20), "(3) Scanners:     0          (6) Transmitter:   0") << s.dump();
  EXPECT_EQ(s.text().find("Use which gadget"), std::string::npos) << s.dump();
  // No menu waits for a digit: the loop takes the next key.
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10);
}

struct gadget_case {
  const char* name;
  fields start;
  std::vector<step> steps;  // from the zone map back to it
  fields after;             // stored values once the caller has quit
  long messages;            // records of `message` afterwards
};

const gadget_case gadgets[] = {
    {"MapViewShowsTheWorldMap",
     {{"p_invent3", "2"}},
     {{"Z", "Use which gadget"}, {"1", "THE HUNDRED ZONES"}, {" ", "Map/Danger:"}},
     {{"p_invent3", "1"}},
     0},
    {"NoMapViewLeftKeepsTheMenuWaiting",
     {{"p_invent3", "0"}},
     {{"Z", "Use which gadget"}, {"1", ""}, {"0", ""}},
     {{"p_invent3", "0"}, {"p_invent4", "1"}},
     0},
    {"ScannerOnlySaysHowItWorks",
     {},
     {{"Z", "Use which gadget"}, {"3", "bioscan"}, {" ", "Use which gadget"}, {"0", ""}},
     {{"p_invent5", "1"}},
     0},
    {"RadarShowsTheTracker",
     {{"p_invent6", "2"}},
     {{"Z", "Use which gadget"}, {"4", "ZONE RADAR TRACKER"}, {" ", "Map/Danger:"}},
     {{"p_invent6", "1"}},
     0},
    {"InvisibilityLastsTheDay",
     {{"p_invent7", "2"}},
     {{"Z", "Use which gadget"}, {"5", "fade from sight"}, {" ", ""}},
     {{"p_invent7", "1"}, {"p_flag5", "1"}},
     0},
    {"AlreadyInvisibleUsesNothing",
     {{"p_invent7", "2"}, {"p_flag5", "1"}},
     {{"Z", "Use which gadget"}, {"5", "invisible already"}, {" ", "Use which gadget"}, {"0", ""}},
     {{"p_invent7", "2"}, {"p_flag5", "1"}},
     0},
    {"TransmitterLeavesAMessage",
     {{"p_invent8", "3"}},
     {{"Z", "Use which gadget"},
      {"6", "To:"},
      {"ALL\r", "End Input"},
      {"Meet me at the docks\r", "ave"},
      {"S", ""}},
     {{"p_invent8", "2"}},
     1},
};

void PrintTo(const gadget_case& c, std::ostream* os) { *os << c.name; }

class Gadget : public testing::TestWithParam<gadget_case> {};

TEST_P(Gadget, WorksAndUsesOneCharge) {
  const gadget_case& c = GetParam();
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  add_packer(dir, c.start);
  PtyProgram game(game_fixture::local_play(dir, "Pia Pack"));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  for (const step& s : c.steps) {
    ASSERT_TRUE(play(game, {s})) << game.last_failure();
    // After a pause's key the zone map's menu line is back on row 23.
    if (std::string(s.keys) == " ") {
      EXPECT_NE(game.screen().row_text(23).find("one pack"), std::string::npos) << s.shown << "\n"
                                                                              << game.screen().dump();
    }
  }
  EXPECT_EQ(game.screen().text().find("Use which gadget"), std::string::npos) << game.screen().dump();
  game.type("Q");
  EXPECT_EQ(game.wait_exit(), 10);
  auto agent = game_fixture::read_agent(dir, "Pia Pack");
  ASSERT_TRUE(agent);
  for (const auto& [field, value] : c.after) EXPECT_EQ(agent->text(field), value) << field;
  EXPECT_EQ(game_fixture::record_count(dir, "message"), c.messages);
}

INSTANTIATE_TEST_SUITE_P(Cases, Gadget, testing::ValuesIn(gadgets),
                         [](const auto& info) { return std::string(info.param.name); });

struct teleport_case {
  const char* name;
  const char* keyquest;
  int from;            // the agent's cell on zone 1
  const char* typed;   // the zone, then Enter
  const char* shown;   // awaited after it
  long zone, position, module, teleports;
};

// Zone 12 is drawn open with walls on row 4 at columns 48 and 50 (cell 211).
// With all ten keys every zone can be walked to.
constexpr int kBeside = 3 * 54 + 48;  // row 4, column 49
constexpr int kAbove = 2 * 54 + 49;   // row 3, column 50
const teleport_case teleports[] = {
    {"ToTwelveKeepsTheCellIndex", "20", kBeside, "12\r", "Map/Danger:      12/", 12, kBeside, 2, 0},
    // Of the four free cells beside the wall the first in the map's order.
    {"ToAWallLandsOnTheNearestFreeCell", "20", 211, "12\r", "Map/Danger:      12/", 12, kAbove, 2, 0},
    {"ToOneLandsInTheCenterOutsideItsDoor", "20", kBeside, "1\r", "[Letter] Room", 1, 211, 1, 0},
    {"ToThirtyThreeIsRefusedAndFree", "20", 211, "33\r", "will not lock on", 1, 211, 2, 1},
    {"ToThirtyTwoIsRefusedAndFree", "20", 211, "32\r", "will not lock on", 1, 211, 2, 1},
    {"PastTheLastZoneIsRefusedAndFree", "20", 211, "101\r", "will not lock on", 1, 211, 2, 1},
    {"ZeroCallsItOff", "20", 211, "0\r", "", 1, 211, 2, 1},
    {"EnterAloneCallsItOff", "20", 211, "\r", "", 1, 211, 2, 1},
};

void PrintTo(const teleport_case& c, std::ostream* os) { *os << c.name; }

class Teleport : public testing::TestWithParam<teleport_case> {};

TEST_P(Teleport, GoesWhereTheZoneSaysOrNowhere) {
  const teleport_case& c = GetParam();
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  world::Layout twelve = world::open_zone();
  twelve.put(4, 50, 0xDB);
  twelve.put(4, 48, 0xDB);
  ASSERT_TRUE(world::write_zone(dir, 12, twelve));
  add_packer(dir, {{"p_invent1", c.keyquest}, {"p_position", std::to_string(c.from)}});
  PtyProgram game(game_fixture::local_play(dir, "Pia Pack"));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(play(game, {{"Z", "Use which gadget"}, {"2", "Teleport to which zone?"}})) << game.last_failure();
  ASSERT_TRUE(play(game, {{c.typed, c.shown}})) << game.last_failure();
  if (std::string(c.shown) == "will not lock on") {
    ASSERT_TRUE(play(game, {{" ", ""}}));
  }
  ASSERT_TRUE(game.wait_reply());
  EXPECT_EQ(game.screen().text().find("Teleport to which"), std::string::npos) << game.screen().dump();
  // Every change of module flushes the record; a refused teleport changes nothing.
  EXPECT_TRUE(wait_stored(dir, "p_invent4", c.teleports));
  auto agent = game_fixture::read_agent(dir, "Pia Pack");
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->num("p_zone"), c.zone);
  EXPECT_EQ(agent->num("p_flag1a"), c.module);
  EXPECT_EQ(agent->num("p_invent4"), c.teleports);
  EXPECT_EQ(agent->num("p_position"), c.position);
}

INSTANTIATE_TEST_SUITE_P(Cases, Teleport, testing::ValuesIn(teleports),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Teleport, IntoAZoneTheKeysDoNotOpenLandsInTheNearestOpenOne) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  // Dr. Xybor's zone, with no key at all.
  add_packer(dir, {{"p_invent1", "0"}});
  PtyProgram game(game_fixture::local_play(dir, "Pia Pack"));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(play(game, {{"Z", "Use which gadget"}, {"2", "Teleport to which zone?"},
                          {"42\r", "shields turn the beam aside"}, {" ", ""}}))
      << game.last_failure();
  ASSERT_TRUE(wait_stored(dir, "p_invent4", 0));
  auto agent = game_fixture::read_agent(dir, "Pia Pack");
  ASSERT_TRUE(agent);
  const long zone = agent->num("p_zone");
  char drawn[32];
  std::snprintf(drawn, sizeof drawn, "Map/Danger:     %3ld/", zone);
  ASSERT_TRUE(game.wait_for(drawn)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  EXPECT_NE(zone, 42);
  EXPECT_EQ(agent->num("p_flag1a"), 2);
  EXPECT_EQ(agent->num("p_invent4"), 0);
  const int glyph = game_fixture::zone_glyph(dir, static_cast<int>(zone), static_cast<int>(agent->num("p_position")));
  EXPECT_TRUE(glyph == ' ' || glyph == 4) << "zone " << zone << " cell " << agent->num("p_position");
  // The agent stands on the map where the record says.
  const int cell = static_cast<int>(agent->num("p_position"));
  EXPECT_EQ(game.screen().cell(cell / 54 + 1, cell % 54 + 1).ch, U'\u263B') << game.screen().dump();
}

}  // namespace
