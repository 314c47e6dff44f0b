// The bank under the real program: a cell of the small center's lobby above
// the entry belongs to the bank, so one step up shows its menu and account
// lines.
#include <gtest/gtest.h>

#include <string>

#include "tests/center/case_name.h"
#include "tests/fixture/game_dir.h"
#include "tests/fixture/screen_text.h"
#include "tests/fixture/world.h"
#include "tests/harness/pty_program.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

const char* const kCaller = "Bea Banker";

struct bank_case {
  const char* name;
  long gleckles, shares;  // before
  char key;               // A deposit, B withdrawal
  const char* typed;
  const char* shown;      // a text of the outcome
  long gleckles_after, shares_after;
};

// The largest 32-bit amount, which both fields hold at most.
constexpr long kTop = 2147483647;

const bank_case kCases[] = {
    {"deposit 1 moves everything carried", 250, 40, 'A', "1", "Gleckles in account:", 0, 290},
    {"deposit of part", 250, 40, 'A', "100", "Gleckles in account:", 150, 140},
    {"deposit of all by number", 250, 0, 'A', "250", "Gleckles in account:", 0, 250},
    {"deposit 0 is refused", 250, 40, 'A', "0", "No amount given.", 250, 40},
    {"deposit of nothing typed is refused", 250, 40, 'A', "", "No amount given.", 250, 40},
    {"deposit over the money carried", 250, 40, 'A', "251", "much. Try again.", 250, 40},
    {"deposit 1 with nothing carried", 0, 40, 'A', "1", "much. Try again.", 0, 40},
    {"withdrawal 1 takes the whole balance", 10, 499, 'B', "1", "Gleckles in account:", 509, 0},
    {"withdrawal 1 from an empty account", 10, 0, 'B', "1", "much. Try again.", 10, 0},
    {"withdrawal over the balance", 10, 499, 'B', "500", "much. Try again.", 10, 499},
    {"withdrawal of nine digits", 0, 999999999, 'B', "999999999", "Gleckles in account:", 999999999, 0},
    // The sum lands exactly on the largest amount, or one past it.
    {"deposit up to the 32-bit edge", 100, kTop - 100, 'A', "100", "Gleckles in account:", 0, kTop},
    {"deposit past the 32-bit edge", 101, kTop - 100, 'A', "101", "limit of 2147483647.", 101, kTop - 100},
    {"deposit 1 past the 32-bit edge", 101, kTop - 100, 'A', "1", "limit of 2147483647.", 101, kTop - 100},
    {"withdrawal past the 32-bit edge", kTop - 5, 6, 'B', "6", "limit of 2147483647.", kTop - 5, 6},
};

// An amount as the account lines print it: four blanks, then ten columns.
std::string amount_line(long v) {
  const std::string digits = std::to_string(v);
  return "    " + std::string(10 - digits.size(), ' ') + digits;
}

// Each case is a program of its own.
class BankAmounts : public ::testing::TestWithParam<bank_case> {};

TEST_P(BankAmounts, AtTheEdges) {
  const bank_case& c = GetParam();
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  world::Layout center = world::small_center();
  center.put_room(14, 13, 'B');
  ASSERT_TRUE(world::write_center(dir, center));
  game_fixture::add_agent(dir, kCaller, "Bea",
                          {{"p_flag1a", "1"}, {"p_rank", "6"}, {"p_exper", "30000"},
                           {"p_gleckles", std::to_string(c.gleckles)},
                           {"p_shares", std::to_string(c.shares)}});
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game_fixture::press(game, "8"));
  ASSERT_TRUE(game.wait_for("FIRST BANK OF SPARKTON")) << game.last_failure();
  // Straight from the lobby: nothing of the lobby's menu beside the bank's.
  EXPECT_EQ(game_fixture::cells(game.screen(), 4, 32, 22), "[A] Deposit gleckles  ") << game.screen().dump();
  EXPECT_FALSE(game.screen().contains("rankings")) << game.screen().dump();
  EXPECT_EQ(game_fixture::cells(game.screen(), 8, 32, 14), amount_line(c.shares)) << game.screen().dump();
  EXPECT_EQ(game_fixture::cells(game.screen(), 10, 32, 14), amount_line(c.gleckles));
  ASSERT_TRUE(game_fixture::press(game, std::string(1, c.key)));
  ASSERT_TRUE(game.wait_for(c.key == 'A' ? "Deposit how many?" : "Withdraw how many?")) << game.last_failure();
  game.type(std::string(c.typed) + "\r");
  ASSERT_TRUE(game.wait_for(c.shown)) << game.last_failure();
  if (std::string(c.shown) != "Gleckles in account:") {
    // The notice stands alone where the question stood: nothing of the
    // question's lines beside or below it.
    ASSERT_TRUE(game.wait_reply()) << game.last_failure();
    const harness::Screen& s = game.screen();
    EXPECT_FALSE(s.contains("how many?")) << s.dump();
    EXPECT_FALSE(s.contains("Type 1 to")) << s.dump();
    EXPECT_FALSE(s.contains("to leave.")) << s.dump();
    for (int row = 11; row <= 14; ++row) {
      std::string text = game_fixture::cells(s, row, 32, 22);
      text.erase(text.find_last_not_of(' ') + 1);
      if (text.find(c.shown) != std::string::npos) {
        EXPECT_EQ(text.substr(text.size() - std::string(c.shown).size()), c.shown) << s.dump();
      }
    }
    game.type(" ");
    ASSERT_TRUE(game.wait_reply());
    EXPECT_FALSE(game.screen().contains(c.shown)) << "the notice is cleared\n" << game.screen().dump();
  }
  ASSERT_TRUE(game.wait_reply());
  // The account lines show the balance and the gleckles carried; a
  // refusal that leaves them on screen shows them unchanged.
  EXPECT_EQ(game_fixture::cells(game.screen(), 8, 32, 14), amount_line(c.shares_after)) << game.screen().dump();
  EXPECT_EQ(game_fixture::cells(game.screen(), 10, 32, 14), amount_line(c.gleckles_after));
  game.hang_up();
  EXPECT_EQ(game.wait_exit(), 10) << game.last_failure();
  auto agent = game_fixture::read_agent(dir, kCaller);
  ASSERT_TRUE(agent.has_value());
  EXPECT_EQ(agent->num("p_gleckles"), c.gleckles_after);
  EXPECT_EQ(agent->num("p_shares"), c.shares_after);
}

INSTANTIATE_TEST_SUITE_P(Bank, BankAmounts, ::testing::ValuesIn(kCases), case_name<bank_case>);

}  // namespace
