// Several real programs at once on one game directory: the node phone's
// broadcasts and whispers, eight nodes calling at the same moment, and the
// news at login.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/comm/nodes.h"
#include "tests/fixture/game_dir.h"
#include "tests/fixture/screen_text.h"
#include "tests/harness/pty_program.h"

namespace {

using comm_nodes::add_agents;
using comm_nodes::keys;
using comm_nodes::Nodes;
using comm_nodes::start_node;
using harness::PtyProgram;

// Types a conversation at the phone's three lines and waits for (S)end.
bool compose_call(PtyProgram& game, const std::vector<std::string>& lines) {
  // The prompt must be up before the first key. `lines` needs three entries, since the input ends
  // at the third Enter; an empty string is a bare Enter and leaves that line blank.
  if (!game.wait_for("Hit 'Enter' on third line")) return false;
  for (const std::string& line : lines) game.type(line + "\r");
  return game.wait_for("(S)end  (C)ancel");
}

// The first "*" opens the phone and the second picks everybody, where a whisper takes "1". The
// call is left unsent at the (S)end prompt, so the test decides when "S" goes out.
bool call_all(PtyProgram& game, const std::vector<std::string>& lines) {
  game.type("*");
  if (!game.wait_for("Phone:")) return false;
  game.type("*");
  return compose_call(game, lines);
}

TEST_F(Nodes, ACallToEverybodyIsReadByEveryNodeTheSendersToo) {
  start(3);
  ASSERT_TRUE(call_all(node(0), {"Hello all", "Meet at the docks", ""})) << node(0).last_failure();
  node(0).type("S");
  // Node 0 has to finish sending before another node looks, or that node's "5" could find no call
  // yet.
  node(0).wait_reply();
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    // "5" makes the node take a step, and a waiting call shows on a step. The sender has to take
    // one too.
    node(n).type("5");
    ASSERT_TRUE(node(n).wait_for("Agent0 says:")) << node(n).last_failure();
    node(n).wait_reply();
    const harness::Screen& s = node(n).screen();
    EXPECT_EQ(s.row_text(18), "Agent0 says:");
    EXPECT_EQ(s.cell(18, 1).fg, 14) << "the first speaker line is yellow";
    EXPECT_EQ(s.row_text(19), "Hello all");
    EXPECT_EQ(s.row_text(20), "Meet at the docks");
    EXPECT_EQ(s.cell(19, 1).fg, 15);
  }
}

TEST_F(Nodes, AWhisperIsSeenOnlyByItsAddressee) {
  start(3);
  ASSERT_TRUE(game_fixture::play(node(0), {{"*", "Phone:"}, {"1", "To:"}}));
  node(0).type("Agent1\r");
  ASSERT_TRUE(compose_call(node(0), {"psst, Agent1", "the lab moved", "tell no one"})) << node(0).last_failure();
  node(0).type("S");
  node(0).wait_reply();
  node(1).type("5");
  ASSERT_TRUE(node(1).wait_for("Agent0 whispers:")) << node(1).last_failure();
  node(1).wait_reply();
  EXPECT_EQ(node(1).screen().row_text(19), "psst, Agent1");
  EXPECT_EQ(node(1).screen().row_text(21), "tell no one");
  // The others pass its three records one a step and show nothing.
  for (int n : {0, 2}) {
    // Four steps are one more than the whisper's three records, so both nodes have gone past all
    // of them before the screen is checked.
    for (int step = 0; step < 4; ++step) keys(node(n), "5");
    EXPECT_FALSE(node(n).screen().contains("whispers")) << node(n).screen().dump();
    EXPECT_FALSE(node(n).screen().contains("psst")) << node(n).screen().dump();
  }
}

TEST_F(Nodes, AWhisperToANameTooShortOrUnknownIsRefused) {
  start(1);
  // "ALL" is no addressee for a whisper, and "Agen" is only the beginning of Agent0, the one agent
  // here.
  for (const char* name : {"ALL", "Agen", "Nobody"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(game_fixture::play(node(0), {{"*", "Phone:"}, {"1", "To:"},
                                              {std::string(name) + "\r", "No such agent on the line"}}));
    node(0).type(" ");
    node(0).wait_reply();
    EXPECT_FALSE(node(0).screen().contains("Hit 'Enter' on third line"));
  }
  EXPECT_EQ(game_fixture::record_count(dir, "phone"), 0);
}

TEST_F(Nodes, EightNodesCallingAtTheSameMomentNeverInterleaveTheirLines) {
  start(8);
  // All eight nodes are brought to the (S)end prompt first, so that a single key each is left for
  // the moment of sending.
  for (int n = 0; n < 8; ++n) {
    const std::string tag = "n" + std::to_string(n);
    ASSERT_TRUE(call_all(node(n), {tag + " one", tag + " two", tag + " three"})) << node(n).last_failure();
  }
  // Typing and waiting are separate loops: a wait after each "S" would let one node finish before
  // the next began.
  for (int n = 0; n < 8; ++n) node(n).type("S");
  for (int n = 0; n < 8; ++n) node(n).wait_reply();
  auto records = game_fixture::read_records(dir, "phone");
  // This must stop the test on failure, because the loop below reads records r + 1 and r + 2
  // unchecked.
  ASSERT_EQ(records.size(), 24u);
  std::vector<bool> seen(8, false);
  for (size_t r = 0; r < records.size(); r += 3) {
    // The first record of each three names the sender: "n3 one" gives the tag "n3", alias "Agent3"
    // and index 3 in `seen`. This holds for single-digit nodes only.
    const std::string tag = records[r].text("c_phone").substr(0, 2);
    EXPECT_EQ(records[r].text("c_phone"), tag + " one") << r;
    EXPECT_EQ(records[r + 1].text("c_phone"), tag + " two") << r;
    EXPECT_EQ(records[r + 2].text("c_phone"), tag + " three") << r;
    EXPECT_EQ(records[r].text("c_from"), "Agent" + tag.substr(1));
    seen[static_cast<size_t>(tag[1] - '0')] = true;
  }
  // Eight groups and eight tags seen mean that no conversation is missing or stored twice.
  for (int n = 0; n < 8; ++n) EXPECT_TRUE(seen[static_cast<size_t>(n)]) << n;
  // Every node shows whole conversations, one a step, in the table's order.
  keys(node(3), "5");
  // Which node wrote first differs from run to run, so the expected text comes from the table.
  const std::string first = records[0].text("c_phone").substr(0, 2);
  EXPECT_EQ(node(3).screen().row_text(19), first + " one") << node(3).screen().dump();
  EXPECT_EQ(node(3).screen().row_text(21), first + " three");
}

TEST_F(Nodes, TheNewsOfTheDayGreetsTheCallerAtLogin) {
  ASSERT_TRUE(dir.ok()) << dir.error();
  // The fixture's clock says 21 October.
  game_fixture::add_records(dir, "news", 1,
                            {{"n_day", "21"}, {"n_month", "10"}, {"n_type", "1"},
                             {"n_news", "`b r`Ace `b y`challenged `b bl`Bo `b y`to a battle & won."}});
  game_fixture::add_records(dir, "news", 1,
                            {{"n_day", "21"}, {"n_month", "10"}, {"n_type", "1"}, {"n_news", "%s%n`b g`Cy wins"}});
  add_agents(dir, 1);
  // The node is started by hand, after the news is stored, because start() would carry on past the
  // login screens. TearDown does not know this program, so the test hangs it up itself.
  auto game = start_node(dir, 0);
  // The opening screen and the login's "Any Key..." come first.
  for (int i = 0; i < 4 && !game->screen().contains("Challenge Results:"); ++i) {
    game->wait_reply();
    if (game->screen().contains("Any Key")) game->type(" ");
  }
  ASSERT_TRUE(game->wait_for("Challenge Results:")) << game->last_failure();
  game->wait_reply();
  const harness::Screen& s = game->screen();
  EXPECT_EQ(s.row_text(1), " Ace challenged Bo to a battle & won.") << s.dump();
  // Colour codes take no columns: "Ace" begins in column 2 and "challenged" in column 6.
  EXPECT_EQ(s.cell(1, 2).fg, 12);
  EXPECT_EQ(s.cell(1, 6).fg, 14);
  EXPECT_EQ(s.row_text(2), " %s%nCy wins");
  EXPECT_EQ(s.cell(2, 2).fg, 15) << "the second line is white";
  // "Y" turns to yesterday's news; both records are dated the 21st, so the 20th has none.
  game->type("Y");
  ASSERT_TRUE(game->wait_for("All was quiet in the Zones yesterday.")) << game->last_failure();
  EXPECT_EQ(game->screen().row_text(1), "");
  game->type("C");
  EXPECT_TRUE(game_fixture::known_agent(*game)) << game->last_failure();
  game->hang_up();
  game->wait_exit();
}

}  // namespace
