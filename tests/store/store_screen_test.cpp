// The store in the real program: the departments of the store room (the
// shipped goods: ten wave packs, eleven zappers), buying with its checks,
// selling, the equipment view, a record broken by a sysop's tool, the
// login conversions and a hang-up in the middle of a purchase.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/fixture/game_dir.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

constexpr const char* kCaller = "Sal Store";

// An agent past the beginners' hints, standing in the center.
void add_shopper(const GameDir& dir, std::initializer_list<std::pair<std::string, std::string>> values) {
  game_fixture::add_agent(dir, kCaller, "Sal", {{"p_rank", "6"}, {"p_exper", "30000"}, {"p_flag1a", "1"}});
  game_fixture::set_agent(dir, kCaller, values);
}

// From the center's entrance (15, 13) through the lobby and the store's
// door (12, 8) onto its floor.
bool into_store(PtyProgram& game) {
  if (!game_fixture::known_agent(game) || !game.wait_for("CENTER LOBBY")) return false;
  for (const char* key : {"4", "4", "4", "4", "8", "8", "8", "4", "4"}) {
    game.type(key);
    if (!game.wait_reply()) return false;
  }
  return game.wait_for("SUPPLY DEPOT");
}

bool open_department(PtyProgram& game, const char* letter) {
  game.type(letter);
  return game.wait_for("S U P P L Y   D E P O T") && game.wait_reply();
}

bool answer(PtyProgram& game, const std::string& keys) {
  game.type(keys);
  return game.wait_reply();
}

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct stock_case {
  const char* name;
  const char* department;  // the store room's letter
  const char* field;       // the stock's stored field
  const char* stock;
  const char* item;        // typed at the prompt
  long stock_after, gleckles_after;
  const char* refusal;     // "" when the purchase goes through
  const char* shown;       // the money line after it
};

const stock_case stock_cases[] = {
    // 25 waves for 80.
    {"WavesPastTheCap", "C", "p_flag2c", "9990", "36\r", 9990, 1000, "no more than 9999 waves", ""},
    {"WavesUpToTheCap", "C", "p_flag2c", "9974", "36\r", 9999, 920, "", "Waves: 9999"},
    // Five capsules for 275.
    {"CapsulesPastTheCap", "B", "p_lifecaps", "995", "2\r", 995, 1000, "no more than 999 life capsules", ""},
    {"CapsulesUpToTheCap", "B", "p_lifecaps", "994", "2\r", 999, 725, "", "Life Caps: 999"},
};

void PrintTo(const stock_case& c, std::ostream* os) { *os << c.name; }

class StockPurchase : public testing::TestWithParam<stock_case> {};

// The capsule and wave stocks have caps; a purchase past one charges
// nothing. The wave department holds ten packs: one page, no "C".
TEST_P(StockPurchase, StopsAtTheCapWithoutCharging) {
  const stock_case& c = GetParam();
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  add_shopper(dir, {{c.field, c.stock}, {"p_gleckles", "1000"}});
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(into_store(game)) << game.last_failure();
  ASSERT_TRUE(open_department(game, c.department)) << game.last_failure();
  const harness::Screen& s = game.screen();
  if (std::string(c.department) == "C") {
    EXPECT_NE(s.row_text(4).find("34        Waves     Wave Blasts x5"), std::string::npos) << s.dump();
    EXPECT_NE(s.row_text(13).find("43"), std::string::npos) << s.dump();
    EXPECT_EQ(s.row_text(14).find("Wave"), std::string::npos) << s.dump();
    EXPECT_NE(s.row_text(23).find("[B]uy   [S]ell   e[X]it"), std::string::npos) << s.dump();
    EXPECT_EQ(s.row_text(23).find("ontinue"), std::string::npos) << s.dump();
  }
  ASSERT_TRUE(answer(game, "B")) << game.last_failure();
  EXPECT_NE(s.row_text(22).find("Type the number"), std::string::npos) << s.dump();
  game.type(c.item);
  if (*c.refusal != '\0') {
    ASSERT_TRUE(game.wait_for(c.refusal)) << game.last_failure();
    ASSERT_TRUE(answer(game, " ")) << game.last_failure();
  } else {
    ASSERT_TRUE(game.wait_for(c.shown)) << game.last_failure();
  }
  EXPECT_EQ(s.row_text(22), "") << s.dump();
  game.type("X");
  ASSERT_TRUE(game.wait_for("Gear is fitted")) << game.last_failure();
  game.hang_up();
  EXPECT_EQ(game.wait_exit(), 10) << game.last_failure();
  auto agent = game_fixture::read_agent(dir, kCaller);
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->num(c.field), c.stock_after);
  EXPECT_EQ(agent->num("p_gleckles"), c.gleckles_after);
}

INSTANTIATE_TEST_SUITE_P(Store, StockPurchase, testing::ValuesIn(stock_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The zapper department holds eleven: "C" shows the eleventh alone. A
// worn zapper must be sold (for half its price) before another is bought.
TEST(Store, ZappersPageSlotRuleAndResale) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  add_shopper(dir, {{"p_gleckles", "1000"}});
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(into_store(game)) << game.last_failure();
  ASSERT_TRUE(open_department(game, "D")) << game.last_failure();
  const harness::Screen& s = game.screen();
  EXPECT_NE(s.row_text(4).find("50        Zapper    Spark Zapper"), std::string::npos) << s.dump();
  EXPECT_NE(s.row_text(13).find("59"), std::string::npos) << s.dump();
  EXPECT_NE(s.row_text(23).find("[C]ontinue"), std::string::npos) << s.dump();
  EXPECT_NE(s.row_text(16).find("1           Spark Zapper  Value: 1"), std::string::npos) << s.dump();
  ASSERT_TRUE(answer(game, "C")) << game.last_failure();
  EXPECT_NE(s.row_text(4).find("60        Zapper    Xybor Breaker"), std::string::npos) << s.dump();
  EXPECT_EQ(s.row_text(5).find("Zapper"), std::string::npos) << s.dump();
  EXPECT_EQ(s.row_text(23).find("ontinue"), std::string::npos) << s.dump();
  // Numbers outside the store, and an item of another department, buy nothing.
  for (const char* number : {"0\r", "81\r", "36\r"}) {
    ASSERT_TRUE(answer(game, "B")) << game.last_failure();
    ASSERT_TRUE(answer(game, number)) << game.last_failure();
    EXPECT_EQ(s.row_text(21), "") << number << s.dump();
    EXPECT_EQ(s.row_text(22), "") << number << s.dump();
  }
  ASSERT_TRUE(answer(game, "B")) << game.last_failure();
  game.type("51\r");
  ASSERT_TRUE(game.wait_for("You already have one of those")) << game.last_failure();
  ASSERT_TRUE(answer(game, " ")) << game.last_failure();
  ASSERT_TRUE(answer(game, "S")) << game.last_failure();
  game.type("1");
  ASSERT_TRUE(game.wait_for("Resale value: 50")) << game.last_failure();
  EXPECT_NE(s.row_text(21).find("Spark Zapper"), std::string::npos) << s.dump();
  game.type("Y");
  ASSERT_TRUE(game.wait_for("no zapper")) << game.last_failure();
  ASSERT_TRUE(answer(game, "B")) << game.last_failure();
  game.type("51\r");
  ASSERT_TRUE(game.wait_for("Twin Zapper")) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  EXPECT_NE(s.row_text(16).find("1            Twin Zapper  Value: 2"), std::string::npos) << s.dump();
  EXPECT_NE(s.row_text(15).find("Gleckles: 450"), std::string::npos) << s.dump();
  // Selling an empty slot.
  ASSERT_TRUE(answer(game, "S")) << game.last_failure();
  game.type("2");
  ASSERT_TRUE(game.wait_for("nothing in that slot")) << game.last_failure();
  ASSERT_TRUE(answer(game, " ")) << game.last_failure();
  game.type("X");
  ASSERT_TRUE(game.wait_for("Gear is fitted")) << game.last_failure();
  game.hang_up();
  EXPECT_EQ(game.wait_exit(), 10) << game.last_failure();
  auto agent = game_fixture::read_agent(dir, kCaller);
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->num("p_zapper"), 51);
  EXPECT_EQ(agent->num("p_gleckles"), 450);
}

// A hang-up while the department screen waits keeps what was bought and
// what it cost, both.
TEST(Store, HangUpAfterAPurchaseKeepsTheGoodsAndThePrice) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  add_shopper(dir, {{"p_gleckles", "1000"}, {"p_lifecaps", "2"}});
  PtyProgram game(game_fixture::door_play(dir, dir.door_sys(kCaller, 2), 2));
  ASSERT_TRUE(into_store(game)) << game.last_failure();
  ASSERT_TRUE(open_department(game, "B")) << game.last_failure();
  ASSERT_TRUE(answer(game, "B")) << game.last_failure();
  game.type("2\r");  // five capsules for 275
  ASSERT_TRUE(game.wait_for("Life Caps: 7")) << game.last_failure();
  game.hang_up();
  EXPECT_EQ(game.wait_exit(), 10) << game.last_failure();
  auto agent = game_fixture::read_agent(dir, kCaller);
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->num("p_lifecaps"), 7);
  EXPECT_EQ(agent->num("p_gleckles"), 725);
}

// A record that a sysop's tool left out of range is never shown, sold or
// worn, and the door log names it.
TEST(Store, ARecordOutOfRangeIsSkippedAndLogged) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  ASSERT_TRUE(game_fixture::set_record(dir, "store", 16, {{"s_deflect", "12"}}));  // Alloy Vambraces
  add_shopper(dir, {{"p_arms", "16"}, {"p_gleckles", "100000"}});
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(into_store(game)) << game.last_failure();
  ASSERT_TRUE(open_department(game, "F")) << game.last_failure();
  const harness::Screen& s = game.screen();
  EXPECT_NE(s.row_text(6).find("15        Arms      Plated Gauntlets"), std::string::npos) << s.dump();
  EXPECT_NE(s.row_text(7).find("17        Arms      Ceramic Bracers"), std::string::npos) << s.dump();
  EXPECT_NE(s.row_text(18).find("3   bare arms"), std::string::npos) << s.dump();
  game.type("X");
  ASSERT_TRUE(game.wait_for("Gear is fitted")) << game.last_failure();
  game.hang_up();
  EXPECT_EQ(game.wait_exit(), 10) << game.last_failure();
  EXPECT_NE(read_text(dir.file("DOOR.LOG")).find("store record 16 (item 16): s_deflect of armour is its level, 1 to 8"),
            std::string::npos)
      << read_text(dir.file("DOOR.LOG"));
}

TEST(Store, GearKeyShowsTheEquipmentAndKeysOnTheMap) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  add_shopper(dir, {{"p_flag1a", "2"}, {"p_head", "6"}, {"p_invent1", "5"}, {"p_shield", "0"}});
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  game.type("N");
  ASSERT_TRUE(game.wait_for("KEYS:")) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  const harness::Screen& s = game.screen();
  EXPECT_NE(s.row_text(17).find("Gleckles:"), std::string::npos) << s.dump();
  EXPECT_NE(s.row_text(18).find("1           Spark Zapper  Value: 1"), std::string::npos) << s.dump();
  EXPECT_NE(s.row_text(19).find("2             Tin Helmet  Value: 2"), std::string::npos) << s.dump();
  EXPECT_NE(s.row_text(20).find("3   bare arms"), std::string::npos) << s.dump();
  EXPECT_NE(s.row_text(18).find("4   bare legs"), std::string::npos) << s.dump();
  EXPECT_EQ(s.row_text(21), "KEYS: RED LT.GREEN") << s.dump();
  game.hang_up();
  EXPECT_EQ(game.wait_exit(), 10);
}

// At login a shield of the previous numbering goes back into the account,
// and every agent whose gear is of the previous numbering is renumbered.
TEST(Store, LoginRefundsAShieldAndRenumbersEveryAgent) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  add_shopper(dir, {{"p_flag1a", "2"}, {"p_shield", "139"}, {"p_shares", "10"}, {"p_flag1", "0"},
                    {"p_zapper", "101"}, {"p_head", "999"}});
  game_fixture::add_agent(dir, "Old Timer", "Oldie", {{"p_flag1", "0"}, {"p_arms", "118"}, {"p_zapper", "110"}});
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  // Past the opening screens to the refund.
  for (int screen = 0; screen < 6 && !game.screen().contains("no longer sells shields"); ++screen) {
    ASSERT_TRUE(game.wait_reply()) << game.last_failure();
    if (game.screen().contains("Any Key") && !game.screen().contains("no longer sells")) game.type(" ");
  }
  ASSERT_TRUE(game.wait_for("no longer sells shields")) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  EXPECT_EQ(game.screen().row_text(12), "Paid into bank: 400") << game.screen().dump();
  game.type(" ");
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  game.hang_up();
  EXPECT_EQ(game.wait_exit(), 10);
  auto agent = game_fixture::read_agent(dir, kCaller);
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->num("p_shares"), 410);
  EXPECT_EQ(agent->num("p_shield"), 0);
  EXPECT_EQ(agent->num("p_zapper"), 50);  // old 101, the Spark Zapper
  EXPECT_EQ(agent->num("p_head"), 999);   // no such old number: kept
  EXPECT_EQ(agent->num("p_flag1"), 1);
  auto other = game_fixture::read_agent(dir, "Old Timer");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->num("p_arms"), 13);
  EXPECT_EQ(other->num("p_zapper"), 59);
  EXPECT_EQ(other->num("p_flag1"), 1);
}

}  // namespace
