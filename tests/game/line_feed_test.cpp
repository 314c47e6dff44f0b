// The caller's screen whatever lies between the door and the caller: a BBS
// that turns every line feed into CR LF shows the same screens, and R mends
// a screen that noise on the line garbled.
#include <gtest/gtest.h>

#include <string>

#include "tests/fixture/game_dir.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;
using harness::Screen;

constexpr int kZone = 1;

// Line feeds that come without a carriage return right before them.
int bare_line_feeds(const std::string& bytes) {
  int n = 0;
  for (size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) ++n;
  return n;
}

// What such a bridge passes on.
std::string doubled(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Every cell (glyph and colours) and the cursor of two screens; "" when
// they agree.
std::string differences(const Screen& want, const Screen& got) {
  std::string diff;
  for (int r = 1; r <= 24; ++r)
    for (int c = 1; c <= 80; ++c) {
      harness::Cell a = want.cell(r, c), b = got.cell(r, c);
      if (a.ch != b.ch || a.attribute() != b.attribute()) {
        diff += "(" + std::to_string(r) + "," + std::to_string(c) + ") ";
        if (diff.size() > 400) return diff;
      }
    }
  if (want.cursor_row() != got.cursor_row() || want.cursor_col() != got.cursor_col()) diff += "cursor";
  return diff;
}

// A free cell of zone 1 with the center's door right above it.
int below_center_door(const GameDir& dir) {
  for (int i = 54; i < 16 * 54; ++i)
    if (game_fixture::zone_glyph(dir, kZone, i) == ' ' && game_fixture::zone_glyph(dir, kZone, i - 54) == '>') return i;
  return -1;
}

struct Caller {
  GameDir dir;
  int cell = -1;
  void add() {
    cell = below_center_door(dir);
    game_fixture::add_agent(dir, "Anna Berg", "Annie",
                            {{"p_rank", "3"}, {"p_exper", "9000"}, {"p_zone", std::to_string(kZone)},
                             {"p_position", std::to_string(cell)}, {"p_flag1a", "2"}, {"p_battle", "0"},
                             {"p_flag2a", "0"}, {"p_flag4", "0"}, {"p_missflag", "0"}});
  }
};

TEST(LineFeeds, EveryScreenOfACallIsTheSameThroughABridgeThatAddsCarriageReturns) {
  Caller caller;
  ASSERT_TRUE(caller.dir.ok()) << caller.dir.error();
  caller.add();
  ASSERT_GE(caller.cell, 0) << "zone 1 has no free cell below the center's door";
  PtyProgram game(game_fixture::door_play(caller.dir, caller.dir.door_sys("Anna Berg", 1), 1));
  int screens = 0;
  auto same_through_bridge = [&](const char* where) {
    ASSERT_TRUE(game.wait_reply()) << game.last_failure();
    Screen bridged;
    bridged.feed(doubled(game.output()));
    EXPECT_EQ(differences(game.screen(), bridged), "") << where << "\n" << game.screen().dump() << bridged.dump();
    ++screens;
  };
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  same_through_bridge("the map after the login");
  // Walking: to each free side of the cell and back.
  const struct {
    int delta;
    const char *out, *back;
  } sides[] = {{54, "2", "8"}, {1, "6", "4"}, {-1, "4", "6"}, {55, "3", "7"}, {53, "1", "9"}};
  int walked = 0;
  for (const auto& side : sides) {
    if (game_fixture::zone_glyph(caller.dir, kZone, caller.cell + side.delta) != ' ') continue;
    for (const char* key : {side.out, side.back}) {
      game.type(key);
      ASSERT_TRUE(game.wait_reply()) << game.last_failure();
      same_through_bridge(key);
    }
    ++walked;
  }
  ASSERT_GT(walked, 0) << "no free cell beside " << caller.cell;
  game.type("8");
  ASSERT_TRUE(game.wait_for("CENTER LOBBY")) << game.last_failure();
  same_through_bridge("the center");
  game.type("S");
  ASSERT_TRUE(game.wait_for("AGENT RANKS")) << game.last_failure();
  same_through_bridge("the rankings");
  game.type(" ");
  ASSERT_TRUE(game.wait_reply()) << game.last_failure();
  same_through_bridge("back in the center");
  EXPECT_EQ(bare_line_feeds(game.output()), 0) << "over " << screens << " screens";
  game.type("Q");
  game.wait_exit();
}

TEST(Redraw, RAfterAGarbledScreenRestoresEveryCell) {
  Caller caller;
  ASSERT_TRUE(caller.dir.ok()) << caller.dir.error();
  caller.add();
  struct Place {
    const char* name;
    const char* keys;  // from the map
    const char* shows;
  };
  const Place places[] = {{"the zone map", "", "Gleckles:"}, {"the center", "8", "CENTER LOBBY"}};
  for (const Place& p : places) {
    game_fixture::set_agent(caller.dir, "Anna Berg", {{"p_flag1a", "2"}, {"p_zone", std::to_string(kZone)},
                                                      {"p_position", std::to_string(caller.cell)}});
    PtyProgram game(game_fixture::door_play(caller.dir, caller.dir.door_sys("Anna Berg", 1), 1));
    ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
    if (*p.keys) {
      game.type(p.keys);
      ASSERT_TRUE(game.wait_for(p.shows)) << game.last_failure();
    }
    ASSERT_TRUE(game.wait_reply()) << game.last_failure();
    // The caller's terminal: what the door sent, then noise on the line.
    Screen terminal;
    terminal.feed(game.output());
    ASSERT_EQ(differences(game.screen(), terminal), "") << p.name;
    terminal.feed("\x1b[2J\x1b[3;10H\x1b[1;31;44mNO CARRIER?\x1b[15;1H~~~~~~\x1b[0m\r\n+++");
    ASSERT_NE(differences(game.screen(), terminal), "") << p.name;
    const size_t before = game.output().size();
    game.type("R");
    ASSERT_TRUE(game.wait_reply()) << game.last_failure();
    ASSERT_TRUE(game.wait_reply()) << game.last_failure();
    terminal.feed(game.output().substr(before));
    EXPECT_EQ(differences(game.screen(), terminal), "") << p.name << "\n" << terminal.dump();
    game.type("Q");
    game.wait_exit();
  }
}

}  // namespace
