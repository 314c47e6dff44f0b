// The roaming lab's offer in the real program (lab_door: the first step in
// the center is caught by the offer) with the shipped lab goods: item 76,
// three life capsules for 150, and item 77, fifty waves for 130. The dice
// are scripted: every draw 0 makes the offer's limit 2, every draw 1 makes
// it 3.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/center/case_name.h"
#include "tests/fixture/game_dir.h"
#include "tests/fixture/screen_text.h"
#include "tests/fixture/world.h"
#include "tests/harness/pty_program.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

const char* const kCaller = "Lou Lab";
constexpr long kGleckles = 5000;

const char* const kOffer = "Step into the roaming lab?";
const char* const kLab = "R O A M I N G   L A B";
const char* const kAgain = "Look over the lab's shelves again?";
const char* const kGone = "The stranger folds up the lab";

// A key typed (Y/N answer the offer and text 145, X leaves a lab screen,
// "b76" buys item 76) and what the screen then shows and does not show.
struct step {
  const char* key;
  const char* shows;
  const char* hides;
};

struct lab_case {
  const char* name;
  const char* dice;  // "0": at most 2 purchases, "1": at most 3
  std::vector<step> steps;
  long lifecaps_added, waves_added, spent;
};

const step kDecline{"n", kGone, kLab};
const step kAccept{"y", kLab, kOffer};
const step kVisitAgain{"y", kLab, kAgain};

const lab_case kCases[] = {
    {"declined", "0", {kDecline}, 0, 0, 0},
    {"limit 2: the second purchase closes the lab without asking", "0",
     {kAccept, {"b76", kLab, kAgain}, {"b77", kGone, kAgain}}, 3, 50, 280},
    {"limit 2: one purchase, then leaving the lab", "0",
     {kAccept, {"b76", kLab, kAgain}, {"x", kAgain, kGone}, {"n", kGone, kAgain}}, 3, 0, 150},
    {"limit 2: one purchase, another visit, the second", "0",
     {kAccept, {"b76", kLab, kAgain}, {"x", kAgain, kGone}, kVisitAgain, {"b76", kGone, kAgain}}, 6, 0, 300},
    {"limit 3: three purchases over two visits", "1",
     {kAccept, {"b76", kLab, kAgain}, {"b77", kLab, kAgain}, {"x", kAgain, kGone}, kVisitAgain,
      {"b77", kGone, kAgain}},
     3, 100, 410},
    {"limit 3: four visits at most", "1",
     {kAccept, {"x", kAgain, kGone}, kVisitAgain, {"x", kAgain, kGone}, kVisitAgain, {"x", kAgain, kGone},
      kVisitAgain, {"x", kGone, kAgain}},
     0, 0, 0},
};

bool type_step(PtyProgram& game, const std::string& key) {
  if (key[0] != 'b') return game_fixture::press(game, key);
  if (!game_fixture::press(game, "b") || !game.wait_for("Type the number")) return false;
  game.type(key.substr(1) + "\r");
  return game.wait_reply();
}

// Each case is a program of its own.
class LabOffer : public ::testing::TestWithParam<lab_case> {};

TEST_P(LabOffer, VisitsAndPurchases) {
  const lab_case& c = GetParam();
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  ASSERT_TRUE(world::write_center(dir, world::small_center()));
  game_fixture::add_agent(dir, kCaller, "Lou",
                          {{"p_flag1a", "1"}, {"p_rank", "6"}, {"p_exper", "30000"},
                           {"p_gleckles", std::to_string(kGleckles)}});
  const auto before = game_fixture::read_agent(dir, kCaller);
  ASSERT_TRUE(before.has_value());
  game_fixture::Play play;
  play.random = c.dice;
  harness::ProgramOptions options = game_fixture::local_play(dir, kCaller, play);
  options.path = XYBOR_LAB_DOOR;
  PtyProgram game(options);
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game_fixture::press(game, "8"));
  ASSERT_TRUE(game.wait_for(kOffer)) << game.last_failure();
  for (const step& s : c.steps) {
    SCOPED_TRACE(s.key);
    ASSERT_TRUE(type_step(game, s.key)) << game.last_failure();
    ASSERT_TRUE(game.wait_for(s.shows)) << game.last_failure();
    EXPECT_FALSE(game.screen().contains(s.hides)) << game.screen().dump();
  }
  // Text 146 waits for a key, then the center is drawn again and the
  // step that the offer caught is taken.
  ASSERT_TRUE(game_fixture::press(game, "y"));
  ASSERT_TRUE(game.wait_for("CENTER LOBBY")) << game.last_failure();
  EXPECT_TRUE(game_fixture::agent_at(game, 14, 13)) << game.screen().dump();
  game.hang_up();
  EXPECT_EQ(game.wait_exit(), 10);
  const auto after = game_fixture::read_agent(dir, kCaller);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->num("p_lifecaps"), before->num("p_lifecaps") + c.lifecaps_added);
  EXPECT_EQ(after->num("p_flag2c"), before->num("p_flag2c") + c.waves_added);
  EXPECT_EQ(after->num("p_gleckles"), kGleckles - c.spent);
}

INSTANTIATE_TEST_SUITE_P(Lab, LabOffer, ::testing::ValuesIn(kCases), case_name<lab_case>);

}  // namespace
