// The center under the real program, on the small drawn center of the
// world fixture (world::small_center()).
#include <gtest/gtest.h>

#include <string>

#include "tests/fixture/game_dir.h"
#include "tests/fixture/screen_text.h"
#include "tests/harness/pty_program.h"
#include "tests/fixture/world.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

// Plays the program through a pseudo-terminal and checks what it draws. Each test fills a game
// directory of its own with prepare(), starts the program on it for this caller, and reads the
// screen by row and column. Walks are strings of number keys counted from the entry cell (15, 13),
// so they hold only for the small layout and in the order typed: a step added or dropped moves
// every later position in that test. Files and agent fields are written before the program starts.
const char* const kCaller = "Cora Center";

// A caller in the center of the small layout, at (15, 13) above the exit.
void prepare(GameDir& dir, std::initializer_list<std::pair<std::string, std::string>> more = {}) {
  // A failed ASSERT returns from this helper only, which is why it must be void; the calling test
  // goes on with the failure recorded.
  ASSERT_TRUE(dir.ok()) << dir.error();
  ASSERT_TRUE(world::write_center(dir, world::small_center()));
  dir.write("BRIEF.TXT", "Agents are briefed here on the doctor's latest moves.\r\n");
  dir.write("HELP.TXT", "The handbook for agents.\r\nWalk with the number keys.\r\n"
                        "Q ends the call.\r\n");
  game_fixture::add_agent(dir, kCaller, "Cora",
                          {{"p_flag1a", "1"}, {"p_rank", "6"}, {"p_exper", "30000"},
                           {"p_gleckles", "500"}});
  // The extra fields are set after the base ones, so a test can override a value given above as
  // well as add a new one. Without extras the agent stays as added.
  if (more.size() > 0) {
    ASSERT_TRUE(game_fixture::set_agent(dir, kCaller, more));
  }
}

using game_fixture::agent_at;

// Types each key once the screen has settled (game_fixture::press).
void keys(PtyProgram& game, const std::string& sequence) {
  // A failure names the whole sequence, which tells apart the several walks of one test.
  ASSERT_TRUE(game_fixture::press(game, sequence)) << "typing " << sequence;
}

// From the entry cell to the office: up to the corridor, along it, through
// the office door.
const std::string kToOffice = "888888" "44444444" "88";
// Six steps up from (15, 13) reach the corridor at (9, 13), eleven to the right reach (9, 24), and
// two up pass the door and end at (7, 24). The office walk has the same shape: eight to the left,
// then up through the door at (8, 5) to (7, 5).
const std::string kToCommunications = "888888" "66666666666" "88";

// Lacking either the zapper or the waves is enough for the warning; the first case has both and
// must show none.
TEST(Center, EntryShowsTheLobbyMenuAboveTheExit) {
  struct Case {
    const char* zapper;
    const char* waves;
    bool warned;
  };
  for (const Case& c : {Case{"1", "30", false}, Case{"1", "0", true}, Case{"0", "30", true}}) {
    SCOPED_TRACE(std::string("zapper ") + c.zapper + " waves " + c.waves);
    // A new directory for each case keeps one case's agent out of the next. The program is
    // declared after it and so is destroyed first, while the directory still exists.
    GameDir dir;
    prepare(dir, {{"p_zapper", c.zapper}, {"p_flag2c", c.waves}});
    PtyProgram game(game_fixture::local_play(dir, kCaller));
    ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
    ASSERT_TRUE(game.wait_reply());
    EXPECT_TRUE(agent_at(game, 15, 13)) << game.screen().dump();
    EXPECT_TRUE(game.screen().contains("CENTER LOBBY")) << game.screen().dump();
    // Comparing with the flag checks both ways: the warning must appear when expected and be
    // absent otherwise.
    EXPECT_EQ(game.screen().contains("No zapper or no waves!"), c.warned) << game.screen().dump();
    EXPECT_TRUE(game.screen().contains("Battles Remaining:")) << game.screen().dump();
    // The map: walls white, the keeper light green, doors yellow.
    EXPECT_EQ(game.screen().cell(1, 1).fg, 15);
    EXPECT_EQ(game.screen().cell(3, 3).ch, U'☺');
    EXPECT_EQ(game.screen().cell(3, 3).fg, 10);
    EXPECT_EQ(game.screen().cell(8, 5).fg, 14);
    EXPECT_EQ(game.screen().cell(16, 1).ch, U'%') << game.screen().dump();
  }
}

// A menu belongs to a room's floor: it is drawn on entering, kept while walking inside, and gone
// in the corridor and on the door cell.
TEST(Center, MenusFollowTheRoomsAndTheCorridor) {
  GameDir dir;
  prepare(dir);
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  keys(game, "888888");  // onto the corridor straight from the lobby
  EXPECT_TRUE(agent_at(game, 9, 13)) << game.screen().dump();
  EXPECT_TRUE(game.screen().contains("CENTER LOBBY")) << "the first corridor step keeps the menu\n"
                                                      << game.screen().dump();
  // To (9, 12), the second corridor cell.
  keys(game, "4");
  EXPECT_FALSE(game.screen().contains("CENTER LOBBY")) << "the next one clears it\n"
                                                       << game.screen().dump();
  // Seven more steps to the left go from column 12 to column 5, and one up stands on the door at
  // (8, 5).
  keys(game, "4444444" "8");  // onto the office door
  EXPECT_TRUE(agent_at(game, 8, 5)) << game.screen().dump();
  EXPECT_FALSE(game.screen().contains("FIELD OFFICE"));
  keys(game, "8");
  EXPECT_TRUE(game.screen().contains("FIELD OFFICE")) << game.screen().dump();
  keys(game, "4");  // another cell of the same room: the menu stays
  EXPECT_TRUE(game.screen().contains("FIELD OFFICE"));
  // From (7, 4) up three rows and left one, to the cell right below the keeper.
  keys(game, "888" "4");
  EXPECT_TRUE(agent_at(game, 4, 3)) << game.screen().dump();
  keys(game, "8");  // into the keeper at (3, 3)
  EXPECT_TRUE(agent_at(game, 4, 3)) << "the keeper blocks\n" << game.screen().dump();
  EXPECT_EQ(game.screen().cell(3, 3).ch, U'☺');
  // Back out through the door and in again: the room's menu comes back.
  keys(game, "66" "222" "2");
  EXPECT_TRUE(agent_at(game, 8, 5)) << game.screen().dump();
  EXPECT_FALSE(game.screen().contains("FIELD OFFICE"));
  keys(game, "8");
  EXPECT_TRUE(game.screen().contains("FIELD OFFICE")) << game.screen().dump();
}

TEST(Center, LettersActInTheRoomTheAgentStandsIn) {
  GameDir dir;
  prepare(dir);
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  keys(game, "B");  // the lobby: the briefing
  ASSERT_TRUE(game.wait_for("briefed here")) << game.last_failure();
  keys(game, " ");
  ASSERT_TRUE(game.wait_for("CENTER LOBBY")) << game.last_failure();
  keys(game, kToOffice);
  ASSERT_TRUE(game.screen().contains("FIELD OFFICE")) << game.screen().dump();
  // A letter the room does not use must leave its menu standing and open no other screen.
  keys(game, "G");  // no G in the office
  EXPECT_TRUE(game.screen().contains("FIELD OFFICE"));
  EXPECT_FALSE(game.screen().contains("AGENT RANKS"));
  // Lower case works like the capitals typed elsewhere. The table starts at rank 2 with twenty
  // ranks a page: 2 to 21, 22 to 41, then 42 to 50 on rows 1 to 9. From rank 21 on, the figures
  // checked are 1000 times the square of the rank less one: rank 22 gives 21 * 21 * 1000 = 441000.
  keys(game, "b");  // the rank table, in three pages
  EXPECT_EQ(game.screen().row_text(1), " 2 /       2000") << game.screen().dump();
  EXPECT_EQ(game.screen().row_text(20), "21 /     400000") << game.screen().dump();
  EXPECT_EQ(game.screen().row_text(23), "Any Key...") << game.screen().dump();
  // Each page starts at the top of a cleared screen, so nothing scrolls and
  // nothing of the page before stays.
  keys(game, " ");
  EXPECT_EQ(game.screen().row_text(1), "22 /     441000") << game.screen().dump();
  EXPECT_EQ(game.screen().row_text(20), "41 /    1600000") << game.screen().dump();
  EXPECT_EQ(game.screen().row_text(23), "Any Key...") << game.screen().dump();
  keys(game, " ");
  EXPECT_EQ(game.screen().row_text(1), "42 /    1681000") << game.screen().dump();
  EXPECT_EQ(game.screen().row_text(9), "50 /    2401000") << game.screen().dump();
  for (int row = 10; row <= 22; ++row) EXPECT_EQ(game.screen().row_text(row), "") << game.screen().dump();
  EXPECT_EQ(game.screen().row_text(23), "Any Key...") << game.screen().dump();
  // Text on the last row would mean the page had run past its prompt on row 23.
  EXPECT_EQ(game.screen().row_text(24), "") << game.screen().dump();
  keys(game, " ");
  EXPECT_TRUE(game.screen().contains("FIELD OFFICE")) << game.screen().dump();
  // Reading a page does not move the agent: (7, 5) is where the walk to the office ended.
  EXPECT_TRUE(agent_at(game, 7, 5)) << game.screen().dump();
  keys(game, "d");  // the handbook, then the office again
  EXPECT_TRUE(game.screen().contains("handbook for agents")) << game.screen().dump();
  EXPECT_FALSE(game.screen().contains("FIELD OFFICE"));
  keys(game, " ");
  EXPECT_TRUE(game.screen().contains("FIELD OFFICE")) << game.screen().dump();
  EXPECT_TRUE(agent_at(game, 7, 5)) << game.screen().dump();
}

// The handbook shown without pauses ("=" at the first pause): its last line
// stays in sight, and "Any Key..." goes below it.
TEST(Center, TheHandbookWithoutPausesEndsWithThePromptBelowIt) {
  GameDir dir;
  prepare(dir);
  std::string help;
  // 22 lines to the first pause, then 38 more: more than a screenful runs on.
  for (int i = 1; i <= 60; ++i) help += "Handbook line " + std::to_string(i) + "\r\n";
  // Replaces the three-line handbook from prepare(), which is too short to reach a pause.
  dir.write("HELP.TXT", help);
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  keys(game, kToOffice);
  keys(game, "d");
  ASSERT_TRUE(game.wait_for("Continue? [Y/n/=]")) << game.last_failure();
  keys(game, "=");
  // The last line is on row 23 and not 24, which leaves the bottom row for the prompt.
  EXPECT_EQ(game.screen().row_text(23), "Handbook line 60") << game.screen().dump();
  EXPECT_EQ(game.screen().row_text(24), "Any Key...") << game.screen().dump();
  keys(game, " ");
  EXPECT_TRUE(game.screen().contains("FIELD OFFICE")) << game.screen().dump();
}

TEST(Center, RankingsFromCommunications) {
  GameDir dir;
  prepare(dir);
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  keys(game, kToCommunications);
  ASSERT_TRUE(game.screen().contains("COMMUNICATIONS")) << game.screen().dump();
  keys(game, "c");
  EXPECT_TRUE(game.screen().contains("AGENT RANKS")) << game.screen().dump();
  EXPECT_TRUE(game.screen().contains("Cora")) << game.screen().dump();
  keys(game, " ");
  EXPECT_TRUE(game.screen().contains("COMMUNICATIONS")) << game.screen().dump();
}

// The rooms are placed next to the entry so that one step, straight or diagonal, reaches each: 7
// goes to (14, 12), 8 to (14, 13) and 9 to (14, 14).
TEST(Center, RoomsShowTheirFilesAndTheGallery) {
  GameDir dir;
  prepare(dir);
  // Three cells of the lobby above the entry belong to other rooms.
  world::Layout c = world::small_center();
  c.put_room(14, 12, 'E');
  c.put_room(14, 13, 'F');
  c.put_room(14, 14, 'A');
  // Written over the layout from prepare(), and before the program starts.
  ASSERT_TRUE(world::write_center(dir, c));
  dir.write("LAB.TXT", "The lab has taken a droid apart.\r\n");
  dir.write("ADVER1.TXT", "Gear sale at the depot.\r\n");
  dir.write("WHATNEW.TXT", "New this season: nothing broke.\r\n");
  const char* const pictures[] = {"ORLETA.ANS", "STARDUST.ANS", "VENUS0.ANS", "SPARKY.ANS"};
  // Each picture holds its own file name, so the screen tells which one is shown.
  for (const char* name : pictures) dir.write(name, std::string("Picture ") + name + "\r\n");
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();

  struct Case {
    const char* step;  // onto the room's cell from the entry
    const char* back;
    char key;
    const char* shown;
  };
  const Case cases[] = {{"8", "2", 'A', "taken a droid apart"},
                        {"8", "2", 'B', "Gear sale"},
                        {"7", "3", 'B', "nothing broke"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.shown);
    keys(game, k.step);
    keys(game, std::string(1, k.key));
    EXPECT_TRUE(game.screen().contains(k.shown)) << game.screen().dump();
    // Being on the screen is not enough; the text must be on row 1, which fails if the file is
    // drawn below what stood there before.
    EXPECT_EQ(game.screen().row_text(1).find(k.shown) != std::string::npos, true)
        << "a file starts at the top\n" << game.screen().dump();
    keys(game, " ");
    EXPECT_FALSE(game.screen().contains(k.shown));
    keys(game, k.back);
    // Fatal, because the next case's step counts from the entry cell.
    ASSERT_TRUE(agent_at(game, 15, 13)) << game.screen().dump();
  }
  keys(game, "9");
  keys(game, "A");
  // The array's order is the order the gallery must show; one key leads from each picture to the
  // next, and the key after the fourth returns to the center.
  for (const char* name : pictures) {
    EXPECT_TRUE(game.screen().contains(std::string("Picture ") + name)) << game.screen().dump();
    keys(game, " ");
  }
  EXPECT_TRUE(game.screen().contains("Battles Remaining:")) << game.screen().dump();
  EXPECT_TRUE(agent_at(game, 14, 14)) << game.screen().dump();
}

TEST(Center, RomanceRatingsFromTheRomanceShop) {
  GameDir dir;
  prepare(dir, {{"p_invent2", "42"}});
  game_fixture::add_agent(dir, "Val Entine", "Valentine", {{"p_invent2", "7"}, {"p_flag3", "2"}});
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  // Six steps along the lobby reach the door at (15, 19); the shop's menu comes with the next
  // step, onto its floor.
  keys(game, "666666");
  EXPECT_TRUE(agent_at(game, 15, 19)) << game.screen().dump();
  keys(game, "6");
  ASSERT_TRUE(game.screen().contains("ROMANCE SHOP")) << game.screen().dump();
  keys(game, "b");
  ASSERT_TRUE(game.screen().contains("ROMANCE RATINGS")) << game.screen().dump();
  const harness::Screen& s = game.screen();
  // Finds the list row holding the alias and returns columns 31 to 33 as text, padding included,
  // so 42 reads " 42" and 7 reads "  7". An alias not listed gives "missing", which can match
  // neither.
  auto romance_of = [&](const std::string& alias) {
    for (int row = 5; row <= 20; ++row) {
      if (s.row_text(row).find(alias) == std::string::npos) continue;
      std::string points;
      for (int col = 31; col <= 33; ++col) points += static_cast<char>(s.cell(row, col).ch);
      return points;
    }
    return std::string("missing");
  };
  EXPECT_EQ(romance_of("Cora"), " 42") << s.dump();
  EXPECT_EQ(romance_of("Valentine"), "  7") << s.dump();
  EXPECT_FALSE(s.contains("Experience:"));
  keys(game, " ");
  EXPECT_TRUE(game.screen().contains("ROMANCE SHOP")) << game.screen().dump();
}

TEST(Center, TerminationAsksAndThenDeletesTheAgent) {
  GameDir dir;
  prepare(dir);
  {
    PtyProgram game(game_fixture::local_play(dir, kCaller));
    ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
    ASSERT_TRUE(game.wait_reply());
    keys(game, kToOffice);
    const std::string menu = game.screen().row_text(23);
    // An empty row here would let the later comparison with this text pass without any menu being
    // drawn.
    ASSERT_NE(menu, "") << game.screen().dump();
    keys(game, "A");
    ASSERT_TRUE(game.wait_for("Terminate this agent?")) << game.last_failure();
    keys(game, "N");
    // Declining clears row 19, so the question must not run onto the rows below.
    for (int row = 19; row <= 21; ++row)
      EXPECT_EQ(game.screen().row_text(row), "") << "row " << row << "\n" << game.screen().dump();
    // The question stood on the menu's row: the menu is back at once.
    EXPECT_EQ(game.screen().row_text(23), menu) << game.screen().dump();
    EXPECT_TRUE(game.running());
    keys(game, "A");
    ASSERT_TRUE(game.wait_for("Continue?")) << game.last_failure();
    // Typed directly and not through keys(): this answer ends the program, so the exit is what to
    // wait for.
    game.type("Y");
    EXPECT_EQ(game.wait_exit(), 10);
  }
  // Deletion marks the record and does not remove it: looking the agent up by name finds nothing,
  // yet the full list still holds one record, flagged deleted.
  EXPECT_FALSE(game_fixture::read_agent(dir, kCaller).has_value());
  const auto all = game_fixture::read_agents(dir);
  // Fatal, since the next line reads the first element.
  ASSERT_EQ(all.size(), 1u);
  EXPECT_TRUE(all[0].deleted);
}

}  // namespace
