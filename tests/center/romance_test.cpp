// The romance shop under the real program: gifts bought from the shipped
// romance department (item 63, Red Roses, kind 32, 500 gleckles, 7 points)
// and delivered as messages, on one node and across two.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/center/case_name.h"
#include "tests/fixture/game_dir.h"
#include "tests/fixture/screen_text.h"
#include "tests/fixture/world.h"
#include "tests/harness/pty_program.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

const char* const kBuyer = "Ben Buyer";
const char* const kLoved = "Rosa Rose";

// The message the card "Meet me by the center door at sunset?" (text 42's
// third line) makes, as the fixture reads it back (trailing blank removed).
const char* const kRosesCard =
    "`b r`Ben `b y`has purchased a `b g`Red Roses `b y`for you. `b bl`The card reads: \n\r"
    "`b m`Meet me by the center door at sunset?";

void prepare(GameDir& dir, long gleckles = 900) {
  ASSERT_TRUE(dir.ok()) << dir.error();
  ASSERT_TRUE(world::write_center(dir, world::small_center()));
  const std::pair<std::string, std::string> seasoned[] = {{"p_rank", "6"}, {"p_exper", "30000"}};
  game_fixture::add_agent(dir, kBuyer, "Ben",
                          {seasoned[0], seasoned[1], {"p_flag1a", "1"},
                           {"p_gleckles", std::to_string(gleckles)}, {"p_invent2", "3"}});
  game_fixture::add_agent(dir, kLoved, "Rosa", {seasoned[0], seasoned[1], {"p_flag1a", "1"}});
}

bool keys(PtyProgram& game, const std::string& typed) { return game_fixture::press(game, typed); }

// From the entry (15, 13) along the lobby, through the door at (15, 19),
// onto the shop's floor, then key A: the shop's question.
bool into_shop(PtyProgram& game) {
  return game_fixture::known_agent(game) && keys(game, "666666" "6") &&
         game.wait_for("ROMANCE SHOP") && keys(game, "A") && game.wait_for("Who is the lucky agent?");
}

// The recipient named, the romance department open.
bool to_department(PtyProgram& game, const std::string& alias) {
  return keys(game, "2") && game.wait_for("Which agent (alias)?") && (game.type(alias + "\r"), true) &&
         game.wait_for("Red Roses");
}

// Item 63 bought: the card's choices stand on rows 19 to 21.
bool buy_roses(PtyProgram& game) {
  return keys(game, "B") && (game.type("63\r"), true) && game.wait_for("Card reads:") && game.wait_reply();
}

std::unique_ptr<PtyProgram> play(const GameDir& dir, const char* caller) {
  return std::make_unique<PtyProgram>(game_fixture::local_play(dir, caller));
}

long agent_num(const GameDir& dir, const char* name, const char* field) {
  auto agent = game_fixture::read_agent(dir, name);
  return agent ? agent->num(field) : -1;
}

// Hangs up; then the buyer has kept the money and the points, and no
// message is kept.
void expect_no_gift(PtyProgram& game, const GameDir& dir, long gleckles) {
  game.hang_up();
  EXPECT_EQ(game.wait_exit(), 10);
  EXPECT_EQ(agent_num(dir, kBuyer, "p_gleckles"), gleckles);
  EXPECT_EQ(agent_num(dir, kBuyer, "p_invent2"), 3);
  EXPECT_EQ(game_fixture::record_count(dir, "message"), 0);
}

TEST(Romance, AGiftOfKind32ChargesSendsOneCardAndGivesItsPoints) {
  GameDir dir;
  prepare(dir);
  auto game = play(dir, kBuyer);
  ASSERT_TRUE(into_shop(*game)) << game->last_failure();
  ASSERT_TRUE(to_department(*game, "Rosa")) << game->last_failure();
  ASSERT_TRUE(buy_roses(*game)) << game->last_failure();
  const harness::Screen& s = game->screen();
  EXPECT_EQ(s.row_text(17), "'You have just purchased a Red Roses. I'll wrap it and have it delivered") << s.dump();
  EXPECT_EQ(s.row_text(18), "to Rosa. What would you like to have inscribed on the card?'");
  // Text 42's three lines, numbered.
  EXPECT_EQ(s.row_text(19), "1 Roses are red, droids are grey, I miss you every day.");
  EXPECT_EQ(s.row_text(20), "2 A little something to say you are on my mind.");
  EXPECT_EQ(s.row_text(21), "3 Meet me by the center door at sunset?");
  ASSERT_TRUE(keys(*game, "3"));
  ASSERT_TRUE(game->wait_for("You gain 7 romance points for your generosity!")) << game->last_failure();
  EXPECT_TRUE(game->screen().contains("sends the gift on its way")) << game->screen().dump();
  ASSERT_TRUE(keys(*game, " "));
  game->hang_up();
  EXPECT_EQ(game->wait_exit(), 10) << game->last_failure();

  EXPECT_EQ(agent_num(dir, kBuyer, "p_gleckles"), 400);
  EXPECT_EQ(agent_num(dir, kBuyer, "p_invent2"), 10);
  EXPECT_EQ(agent_num(dir, kLoved, "p_invent2"), 0) << "the points are the buyer's";
  auto messages = game_fixture::read_records(dir, "message");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].num("m_type"), 4);
  EXPECT_EQ(messages[0].text("m_from"), "Ben");
  EXPECT_EQ(messages[0].text("m_to"), "Rosa");
  EXPECT_EQ(messages[0].fields["m_message"], kRosesCard);
}

// The list of agents first (1), then the buyer's own alias.
TEST(Romance, AGiftToOneselfIsChargedAndDelivered) {
  GameDir dir;
  prepare(dir);
  auto game = play(dir, kBuyer);
  ASSERT_TRUE(into_shop(*game)) << game->last_failure();
  ASSERT_TRUE(keys(*game, "1"));
  ASSERT_TRUE(game->wait_for("AGENT RANKS")) << game->last_failure();
  EXPECT_TRUE(game->screen().contains("Rosa")) << game->screen().dump();
  ASSERT_TRUE(keys(*game, " "));
  ASSERT_TRUE(game->wait_for("Who is the lucky agent?")) << game->last_failure();
  ASSERT_TRUE(to_department(*game, "Ben")) << game->last_failure();
  ASSERT_TRUE(buy_roses(*game)) << game->last_failure();
  EXPECT_TRUE(game->screen().contains("A present for yourself?")) << game->screen().dump();
  ASSERT_TRUE(keys(*game, "1"));
  ASSERT_TRUE(game->wait_for("You gain 7 romance points")) << game->last_failure();
  ASSERT_TRUE(keys(*game, " "));
  game->hang_up();
  EXPECT_EQ(game->wait_exit(), 10);
  EXPECT_EQ(agent_num(dir, kBuyer, "p_gleckles"), 400);
  auto messages = game_fixture::read_records(dir, "message");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text("m_to"), "Ben");
}

// Ways out of the shop that buy nothing: no charge, no points, no message.
struct leave_case {
  const char* name;
  long gleckles;
  bool (*leave)(PtyProgram&);  // from the shop's question
  const char* shown;
};

const leave_case kLeaving[] = {
    {"3 at the question", 900, [](PtyProgram& g) { return keys(g, "3"); },
     "Come back when your heart tells you to."},
    {"leaving the department", 900,
     [](PtyProgram& g) { return to_department(g, "Rosa") && keys(g, "X"); }, "ROMANCE SHOP"},
    {"too little money", 499,
     [](PtyProgram& g) {
       return to_department(g, "Rosa") && keys(g, "B") && (g.type("63\r"), true) &&
              g.wait_for("cannot afford") && keys(g, " X");
     },
     "ROMANCE SHOP"},
};

class RomanceLeaving : public ::testing::TestWithParam<leave_case> {};

TEST_P(RomanceLeaving, ChangesNothing) {
  const leave_case& c = GetParam();
  GameDir dir;
  prepare(dir, c.gleckles);
  auto game = play(dir, kBuyer);
  ASSERT_TRUE(into_shop(*game)) << game->last_failure();
  ASSERT_TRUE(c.leave(*game)) << game->last_failure();
  ASSERT_TRUE(game->wait_for(c.shown)) << game->last_failure();
  EXPECT_FALSE(game->screen().contains("Card reads:"));
  expect_no_gift(*game, dir, c.gleckles);
}

INSTANTIATE_TEST_SUITE_P(Romance, RomanceLeaving, ::testing::ValuesIn(kLeaving), case_name<leave_case>);

// A recipient marked deleted (a sysop's tool leaves its alias until the
// maintenance run packs the table) is refused when named; one deleted on
// another node while the card is chosen is refused at the delivery. Either
// way the buyer pays nothing and no message is kept.
TEST(Romance, AGiftToADeletedAgentIsRefused) {
  {
    SCOPED_TRACE("deleted before");
    GameDir dir;
    prepare(dir);
    ASSERT_TRUE(world::mark_deleted(dir, kLoved));
    auto game = play(dir, kBuyer);
    ASSERT_TRUE(into_shop(*game)) << game->last_failure();
    ASSERT_TRUE(keys(*game, "2"));
    game->type("Rosa\r");
    ASSERT_TRUE(game->wait_for("That agent has left the task force")) << game->last_failure();
    ASSERT_TRUE(keys(*game, " "));
    ASSERT_TRUE(game->wait_for("Who is the lucky agent?")) << "the shop asks again\n" << game->last_failure();
    ASSERT_TRUE(keys(*game, "3"));
    expect_no_gift(*game, dir, 900);
  }
  {
    SCOPED_TRACE("deleted while the card is chosen");
    GameDir dir;
    prepare(dir);
    auto game = play(dir, kBuyer);
    ASSERT_TRUE(into_shop(*game)) << game->last_failure();
    ASSERT_TRUE(to_department(*game, "Rosa")) << game->last_failure();
    ASSERT_TRUE(buy_roses(*game)) << game->last_failure();
    ASSERT_TRUE(world::mark_deleted(dir, kLoved));
    ASSERT_TRUE(keys(*game, "1"));
    ASSERT_TRUE(game->wait_for("That agent has left the task force")) << game->last_failure();
    ASSERT_TRUE(keys(*game, " "));
    EXPECT_FALSE(game->screen().contains("romance points")) << game->screen().dump();
    expect_no_gift(*game, dir, 900);
  }
}

// The card is the last key before the delivery: a hang-up while it is
// chosen keeps the money and sends nothing.
TEST(Romance, AHangUpAtTheCardNeitherChargesNorSends) {
  GameDir dir;
  prepare(dir);
  auto game = play(dir, kBuyer);
  ASSERT_TRUE(into_shop(*game)) << game->last_failure();
  ASSERT_TRUE(to_department(*game, "Rosa")) << game->last_failure();
  ASSERT_TRUE(buy_roses(*game)) << game->last_failure();
  expect_no_gift(*game, dir, 900);
}

// Two nodes on one game directory: the addressee, playing on node 2, reads
// the card at the message desk right after the buyer on node 1 sent it.
TEST(Romance, AGiftIsSeenByItsAddresseeOnAnotherNode) {
  GameDir dir;
  prepare(dir);
  PtyProgram buyer(game_fixture::door_play(dir, dir.door_sys(kBuyer, 1), 1));
  PtyProgram loved(game_fixture::door_play(dir, dir.door_sys(kLoved, 2), 2));
  ASSERT_TRUE(game_fixture::known_agent(loved)) << loved.last_failure();
  ASSERT_TRUE(into_shop(buyer)) << buyer.last_failure();
  ASSERT_TRUE(to_department(buyer, "Rosa")) << buyer.last_failure();
  ASSERT_TRUE(buy_roses(buyer)) << buyer.last_failure();
  ASSERT_TRUE(keys(buyer, "3"));
  ASSERT_TRUE(buyer.wait_for("You gain 7 romance points")) << buyer.last_failure();

  // Up the corridor, along it and into communications; A reads.
  ASSERT_TRUE(keys(loved, "888888" "66666666666" "88"));
  ASSERT_TRUE(loved.wait_for("COMMUNICATIONS")) << loved.last_failure();
  ASSERT_TRUE(keys(loved, "A"));
  ASSERT_TRUE(loved.wait_for("has purchased a Red Roses for you.")) << loved.last_failure();
  const harness::Screen& s = loved.screen();
  EXPECT_TRUE(s.contains("Ben")) << s.dump();
  EXPECT_TRUE(s.contains("The card reads:"));
  EXPECT_TRUE(s.contains("Meet me by the center door at sunset?")) << s.dump();
  for (PtyProgram* node : {&buyer, &loved}) {
    node->hang_up();
    node->wait_exit();
  }
}

}  // namespace
