// The center's message desk and the lounge's conversation board under the
// real program, on the center the game ships: agents on several nodes walk
// to the rooms the way the layout leads, write, and read each other's words.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/comm/center_route.h"
#include "tests/comm/nodes.h"
#include "tests/fixture/game_dir.h"
#include "tests/fixture/world.h"
#include "tests/harness/pty_program.h"

namespace {

using comm_nodes::keys;
using comm_nodes::Nodes;
using harness::PtyProgram;

constexpr char kMessages = 'G';
constexpr char kLounge = 'E';

class Desk : public Nodes {
 protected:
  void start(int count) { Nodes::start(count, comm_nodes::Start::center); }

  // Walks node n from the entrance into the room and waits for its menu.
  void enter(int n, char room, const char* menu) {
    const std::string walk = comm_nodes::walk_to_room(dir, room);
    ASSERT_FALSE(walk.empty()) << "no way into room " << room << " on the shipped center";
    keys(node(n), walk);
    ASSERT_TRUE(node(n).wait_for(menu)) << "walked " << walk << "\n" << node(n).last_failure();
  }

  // At the desk: B, the recipient, and the text; waits for (S)ave (C)ancel.
  bool compose(PtyProgram& game, const std::string& to, const std::string& text) {
    game.type("B");
    if (!game.wait_for("To:")) return false;
    game.wait_reply();
    game.type(to + "\r");
    if (!game.wait_for("Hit 'Enter' to End Input.")) return false;
    game.wait_reply();
    game.type(text + "\r");
    return game.wait_for("(S)ave  (C)ancel");
  }

  // At the desk: A, then the first message shown.
  bool read_first(PtyProgram& game) {
    game.type("A");
    if (!game.wait_for("(D)elete (N)ext (S)top")) return false;
    return game.wait_reply();
  }

  long live_messages() {
    long live = 0;
    for (const auto& m : game_fixture::read_records(dir, "message"))
      if (!m.deleted) ++live;
    return live;
  }
};

TEST_F(Desk, AMessageIsReadAsItWasTypedItsColourCodesKeptInsideIt) {
  start(2);
  enter(0, kMessages, "COMMUNICATIONS");
  // Format directives are shown as they stand; the colour codes colour the
  // words between them; the last one, left open, turns to a red background
  // that must not reach past the text.
  const std::string typed = "%s%s%n `b r`red alert`w` at 100%d%x `w r`";
  ASSERT_TRUE(compose(node(0), "Agent1", typed)) << node(0).last_failure();
  keys(node(0), "S");
  // A message a sysop's tool stored, with a bell and a screen clear in it.
  game_fixture::add_records(dir, "message", 1,
                            {{"m_from", "Agent0"}, {"m_to", "Agent1"}, {"m_type", "1"},
                             {"m_message", "alarm\x07\x1b[2Jclear"}});

  enter(1, kMessages, "COMMUNICATIONS");
  ASSERT_TRUE(read_first(node(1))) << node(1).last_failure();
  const harness::Screen& s = node(1).screen();
  EXPECT_EQ(s.row_text(17), "From: Agent0         To: Agent1") << s.dump();
  EXPECT_EQ(s.row_text(18), "%s%s%n red alert at 100%d%x") << s.dump();
  EXPECT_EQ(s.cell(18, 1).fg, 15) << "the text starts in white";
  EXPECT_EQ(s.cell(18, 8).fg, 12) << "`b r` colours the next words bright red";
  EXPECT_EQ(s.cell(18, 18).fg, 7);
  EXPECT_EQ(s.cell(21, 1).ch, U'(');
  for (int col : {1, 40, 80}) EXPECT_EQ(s.cell(21, col).bg, 0) << "column " << col << " of the prompt row";
  EXPECT_EQ(s.cell(22, 1).bg, 0);

  keys(node(1), "N");
  ASSERT_TRUE(node(1).wait_for("clear")) << node(1).last_failure();
  EXPECT_EQ(node(1).screen().row_text(18), "alarm[2Jclear");
  EXPECT_EQ(node(1).screen().cell(1, 1).ch, U'╔') << "the map is still drawn\n" << node(1).screen().dump();
  EXPECT_EQ(node(1).output().find('\x07'), std::string::npos) << "no bell reached the terminal";
  keys(node(1), "N");
  ASSERT_TRUE(node(1).wait_for("No messages.")) << node(1).last_failure();
  keys(node(1), " ");
  EXPECT_TRUE(node(1).screen().contains("COMMUNICATIONS")) << node(1).screen().dump();
  EXPECT_EQ(live_messages(), 2);
}

TEST_F(Desk, AMessageWhoseTextLiesPastTheEndOfTheMemoFileReadsEmptyAndIsLogged) {
  start(1);
  // Two messages; the memo file is then cut after the first one's text.
  for (const char* text : {"first words", "lost words"})
    game_fixture::add_records(dir, "message", 1,
                              {{"m_from", "Agent9"}, {"m_to", "Agent0"}, {"m_type", "1"}, {"m_message", text}});
  std::filesystem::resize_file(dir.file("MESSAGE.FPT"), 9 * 64);
  enter(0, kMessages, "COMMUNICATIONS");
  ASSERT_TRUE(read_first(node(0))) << node(0).last_failure();
  EXPECT_EQ(node(0).screen().row_text(18), "first words") << node(0).screen().dump();
  keys(node(0), "N");
  EXPECT_EQ(node(0).screen().row_text(17), "From: Agent9         To: Agent0") << node(0).screen().dump();
  EXPECT_EQ(node(0).screen().row_text(18), "");
  EXPECT_TRUE(node(0).screen().contains("(D)elete (N)ext (S)top"));
  keys(node(0), "N");
  ASSERT_TRUE(node(0).wait_for("No messages.")) << node(0).last_failure();
  std::ifstream in(dir.file("DOOR.LOG"));
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("A message could not be read: MESSAGE.FPT: memo at block 9 lies past the end of the file"),
            std::string::npos)
      << log;
}

TEST_F(Desk, AMessageToNoLiveAgentIsRefusedWithItsText) {
  for (int n = 1; n <= 2; ++n)
    game_fixture::add_agent(dir, comm_nodes::caller_name(n), comm_nodes::alias_of(n));
  ASSERT_TRUE(world::mark_deleted(dir, comm_nodes::caller_name(2)));
  start(1);
  enter(0, kMessages, "COMMUNICATIONS");
  // A deleted agent, the beginning of an alias, an alias in the wrong case,
  // and no agent at all.
  for (const char* to : {"Agent2", "Agen", "agent1", "all", "Nobody"}) {
    SCOPED_TRACE(to);
    node(0).type("B");
    ASSERT_TRUE(node(0).wait_for("To:")) << node(0).last_failure();
    node(0).wait_reply();
    node(0).type(std::string(to) + "\r");
    ASSERT_TRUE(node(0).wait_for("Babbette knows no agent by that name.")) << node(0).last_failure();
    EXPECT_FALSE(node(0).screen().contains("End Input"));
    keys(node(0), " ");
  }
  // The recipient ends its agent on another node while the text is typed.
  ASSERT_TRUE(compose(node(0), "Agent1", "see you at the docks")) << node(0).last_failure();
  ASSERT_TRUE(world::mark_deleted(dir, comm_nodes::caller_name(1)));
  node(0).type("S");
  ASSERT_TRUE(node(0).wait_for("That agent has left the service while you wrote: nothing was sent."))
      << node(0).last_failure();
  keys(node(0), " ");
  EXPECT_TRUE(node(0).screen().contains("COMMUNICATIONS")) << node(0).screen().dump();
  EXPECT_EQ(game_fixture::record_count(dir, "message"), 0);
}

TEST_F(Desk, AMessageToAllIsReadByEveryAgentUntilOneDeletesIt) {
  start(3);
  for (int n = 0; n < 3; ++n) enter(n, kMessages, "COMMUNICATIONS");
  ASSERT_TRUE(compose(node(0), "ALL", "Droids gather at the docks tonight")) << node(0).last_failure();
  keys(node(0), "S");
  for (int n : {0, 1, 2}) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(read_first(node(n))) << node(n).last_failure();
    EXPECT_EQ(node(n).screen().row_text(17), "From: Agent0         To: ALL") << node(n).screen().dump();
    EXPECT_EQ(node(n).screen().row_text(18), "Droids gather at the docks tonight");
  }
  // The writer and the first reader pass it on; the second deletes it for
  // everybody.
  keys(node(0), "N");
  keys(node(1), "N");
  keys(node(2), "D");
  EXPECT_TRUE(node(2).screen().contains("Message Deleted.")) << node(2).screen().dump();
  keys(node(2), " ");
  ASSERT_TRUE(node(2).wait_for("No messages.")) << node(2).last_failure();
  keys(node(2), " ");
  EXPECT_EQ(live_messages(), 0);
  node(1).type("A");
  ASSERT_TRUE(node(1).wait_for("No messages.")) << node(1).last_failure();
  EXPECT_FALSE(node(1).screen().contains("Droids gather")) << node(1).screen().dump();
}

TEST_F(Desk, ABoardLineWrittenOnOneNodeIsReadOnAnotherAndTheOldestGoes) {
  start(2);
  enter(0, kLounge, "AGENTS' LOUNGE");
  keys(node(0), "A");
  ASSERT_TRUE(node(0).wait_for("Write on the board")) << node(0).last_failure();
  EXPECT_EQ(node(0).screen().row_text(1), " Sparky") << node(0).screen().dump();
  EXPECT_EQ(node(0).screen().row_text(3), " Orleta");
  keys(node(0), "C");
  ASSERT_TRUE(node(0).wait_for("Your line for the board")) << node(0).last_failure();
  // The board's menu line is gone whole while the line is written.
  EXPECT_EQ(node(0).screen().row_text(23), "") << node(0).screen().dump();
  node(0).type("%s%n `b g`meet me at the docks\r");
  ASSERT_TRUE(node(0).wait_for("Pin it up")) << node(0).last_failure();
  keys(node(0), "S");
  ASSERT_TRUE(node(0).wait_for("meet me at the docks")) << node(0).last_failure();
  EXPECT_EQ(node(0).screen().row_text(1), " Orleta") << "the oldest entry went\n" << node(0).screen().dump();
  EXPECT_EQ(node(0).screen().row_text(19), " Agent0");
  EXPECT_EQ(node(0).screen().row_text(20), " %s%n meet me at the docks");

  enter(1, kLounge, "AGENTS' LOUNGE");
  keys(node(1), "A");
  ASSERT_TRUE(node(1).wait_for("meet me at the docks")) << node(1).last_failure();
  const harness::Screen& s = node(1).screen();
  EXPECT_EQ(s.row_text(19), " Agent0") << s.dump();
  EXPECT_EQ(s.cell(19, 2).fg, 14);
  EXPECT_EQ(s.row_text(20), " %s%n meet me at the docks");
  EXPECT_EQ(s.cell(20, 2).fg, 15);
  EXPECT_EQ(s.cell(20, 9).fg, 10) << "the line's own colour code";
  EXPECT_EQ(s.row_text(1), " Orleta");
  // A line cancelled is not pinned up.
  keys(node(1), "C");
  ASSERT_TRUE(node(1).wait_for("Your line for the board")) << node(1).last_failure();
  node(1).type("never mind\r");
  ASSERT_TRUE(node(1).wait_for("Pin it up")) << node(1).last_failure();
  keys(node(1), "C");
  EXPECT_EQ(node(1).screen().row_text(19), " Agent0") << node(1).screen().dump();
  EXPECT_FALSE(node(1).screen().contains("never mind"));
  keys(node(1), "N");
  EXPECT_TRUE(node(1).screen().contains("AGENTS' LOUNGE")) << node(1).screen().dump();

  long live = 0;
  for (const auto& entry : game_fixture::read_records(dir, "chat"))
    if (!entry.deleted) ++live;
  EXPECT_EQ(live, 10) << "the board keeps the size it shipped with";
}

}  // namespace
