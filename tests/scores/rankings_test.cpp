// The rankings and their pages under the real program.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/fixture/game_dir.h"
#include "tests/fixture/screen_text.h"
#include "tests/harness/pty_program.h"
#include "tests/fixture/world.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

const char* const kCaller = "Rita Ranks";

// Counting from 100 keeps the aliases at equal length for the numbers used here, so none is the
// beginning of another.
std::string other_alias(int i) { return "Agent" + std::to_string(100 + i); }

// The caller (alias "Rita") and `others` more agents with distinct experience.
void populate(GameDir& dir, int others) {
  // ASSERT macros return from the function they stand in, which is why this helper returns void.
  ASSERT_TRUE(dir.ok()) << dir.error();
  // 25500 puts the caller above the others, who reach 16000 at most with 16 of them. It is also
  // too little to leave rank 6, so no promotion pause comes between the login and the map.
  game_fixture::add_agent(dir, kCaller, "Rita", {{"p_rank", "6"}, {"p_exper", "25500"}});
  for (int i = 0; i < others; ++i)
    game_fixture::add_agent(dir, "Caller " + std::to_string(i), other_alias(i),
                            {{"p_rank", "3"}, {"p_exper", std::to_string(1000 + 1000 * i)}});
}

using game_fixture::cells;

// The aliases listed on the screen, rows 5 to 20 from column 12.
std::set<std::string> listed(PtyProgram& game) {
  // A set drops repeats, so an agent listed twice on a page shows up as a count that is too small.
  std::set<std::string> names;
  for (int row = 5; row <= 20; ++row) {
    std::string name = cells(game.screen(), row, 12, 12);
    // On a blank row find_last_not_of returns npos, and npos + 1 wraps to 0. The erase then
    // empties the name and the row is not counted.
    name.erase(name.find_last_not_of(' ') + 1);
    if (!name.empty()) names.insert(name);
  }
  return names;
}


// Fifteen others and the caller make 16, exactly the rows 5 to 20 of one page. At this boundary
// the listing must end with the plain key prompt and not offer an empty second page.
TEST(Rankings, SixteenAgentsFillOnePage) {
  GameDir dir;
  populate(dir, 15);
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  game.type("S");
  ASSERT_TRUE(game.wait_for("AGENT RANKS")) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  EXPECT_EQ(listed(game).size(), 16u) << game.screen().dump();
  EXPECT_TRUE(game.screen().contains("Any Key...")) << game.screen().dump();
  EXPECT_FALSE(game.screen().contains("Continue?"));
  game.type(" ");
  ASSERT_TRUE(game.wait_for("Gleckles:")) << game.last_failure();
}

// One agent more than a page holds. The first page must stop at 16 with a question, and the second
// must carry the one left over.
TEST(Rankings, SeventeenAgentsTakeTwoPages) {
  GameDir dir;
  populate(dir, 16);
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  // The lower-case key is sent here and the capital further down, so both are exercised.
  game.type("s");
  ASSERT_TRUE(game.wait_for("Continue?")) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  std::set<std::string> seen = listed(game);
  EXPECT_EQ(seen.size(), 16u) << game.screen().dump();
  // The most experienced first: the caller (25500) heads the list.
  EXPECT_EQ(cells(game.screen(), 5, 12, 5), "Rita ") << game.screen().dump();
  game.type("Y");
  ASSERT_TRUE(game.wait_for("Any Key...")) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  const auto second = listed(game);
  // other_alias(0) was seeded with 1000, the lowest experience of the 17.
  EXPECT_EQ(second, std::set<std::string>{other_alias(0)}) << "the least experienced last\n"
                                                           << game.screen().dump();
  // Joining the pages shows that nobody was repeated or lost at the page break: 16 names and 1 new
  // one must give 17.
  seen.insert(second.begin(), second.end());
  EXPECT_EQ(seen.size(), 17u);
  EXPECT_TRUE(seen.count("Rita"));
  game.type(" ");
  ASSERT_TRUE(game.wait_for("Gleckles:")) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());  // keys typed while the map is drawn are dropped

  // Answered N, the listing ends after the first page.
  game.type("S");
  ASSERT_TRUE(game.wait_for("Continue?")) << game.last_failure();
  game.type("N");
  ASSERT_TRUE(game.wait_for("Gleckles:")) << game.last_failure();
  EXPECT_FALSE(game.screen().contains("AGENT RANKS"));
}

// Deleted records must neither appear nor take up a row. There are 17 agents from populate and 2
// more, less 3 deleted, which leaves exactly one page. A single deleted record still counted would
// bring up "Continue?" in place of "Any Key...".
TEST(Rankings, DeletedAgentsAreNeverListed) {
  GameDir dir;
  populate(dir, 16);
  // The least and the most experienced: one of them comes first in the
  // ranking order whichever way it runs.
  game_fixture::add_agent(dir, "Gone Low", "GoneLow", {{"p_exper", "1"}});
  game_fixture::add_agent(dir, "Gone High", "GoneHigh", {{"p_exper", "99999999"}});
  ASSERT_TRUE(world::mark_deleted(dir, "Gone Low"));
  ASSERT_TRUE(world::mark_deleted(dir, "Gone High"));
  // This one lies in the middle of the order with 4000 experience, so skipping deleted records at
  // the two ends alone is not enough.
  ASSERT_TRUE(world::mark_deleted(dir, "Caller 3"));
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  game.type("S");
  ASSERT_TRUE(game.wait_for("AGENT RANKS")) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  // 16 live agents of 19 records: one page.
  const auto names = listed(game);
  EXPECT_EQ(names.size(), 16u) << game.screen().dump();
  EXPECT_FALSE(names.count("GoneLow"));
  EXPECT_FALSE(names.count("GoneHigh"));
  EXPECT_FALSE(names.count(other_alias(3)));
  EXPECT_TRUE(game.screen().contains("Any Key...")) << game.screen().dump();
}

TEST(Rankings, RowsShowNodeSexAndTheCallersOwnRow) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  // The caller's 5000 is short of the 9000 needed to leave rank 3, so the login brings no
  // promotion and the seeded rank is the one listed.
  game_fixture::add_agent(dir, kCaller, "Rita", {{"p_flag3", "2"}, {"p_exper", "5000"},
                                                {"p_rank", "3"}, {"p_mission", "4"},
                                                {"p_tries", "7"}, {"p_trapsc", "321"}});
  // No sex is given for Nico; the blue marker expected below relies on the fixture's own value for
  // p_flag3.
  game_fixture::add_agent(dir, "Nico Node", "Nico", {{"p_node", "3"}, {"p_exper", "300"}});
  game_fixture::add_agent(dir, "Una Known", "Una", {{"p_flag3", "0"}, {"p_exper", "200"}});
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  game.type("S");
  ASSERT_TRUE(game.wait_for("AGENT RANKS")) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  const harness::Screen& s = game.screen();
  // The blanks around the alias make it match as a whole word. Screen rows count from 1, so 0 can
  // stand for "not found" and fails the ASSERT below.
  auto row_of = [&](const std::string& alias) {
    for (int row = 5; row <= 20; ++row)
      if (s.row_text(row).find(alias) != std::string::npos) return row;
    return 0;
  };
  const int rita = row_of(" Rita "), nico = row_of(" Nico "), una = row_of(" Una ");
  ASSERT_TRUE(rita && nico && una) << s.dump();
  // Nodes: yellow while playing (the local caller is node 99), white at 0.
  EXPECT_EQ(s.cell(rita, 7).ch, U'9');
  EXPECT_EQ(s.cell(rita, 7).fg, 14);
  EXPECT_EQ(s.cell(nico, 7).ch, U'3');
  EXPECT_EQ(s.cell(nico, 7).fg, 14);
  EXPECT_EQ(s.cell(una, 7).ch, U'0');
  EXPECT_EQ(s.cell(una, 7).fg, 15);
  // Sex markers: red for 2, blue for 1, none otherwise.
  EXPECT_EQ(s.cell(rita, 10).fg, 12);
  EXPECT_NE(s.cell(rita, 10).ch, U' ');
  EXPECT_EQ(s.cell(nico, 10).fg, 9);
  EXPECT_NE(s.cell(nico, 10).ch, U' ');
  EXPECT_EQ(s.cell(una, 10).ch, U' ');
  // The caller's own row in light cyan, the others white.
  EXPECT_EQ(s.cell(rita, 12).fg, 11);
  EXPECT_EQ(s.cell(rita, 47).fg, 11);  // the experience's first digit (a blank's colour does not show)
  EXPECT_EQ(s.cell(nico, 12).fg, 15);
  EXPECT_EQ(cells(s, rita, 31, 3), "  3");
  // The experience is right-aligned in columns 41 to 50, so 5000 fills 47 to 50. That is why
  // column 47 was the cell checked for colour above.
  EXPECT_EQ(cells(s, rita, 41, 10), "      5000");
  // Sixteen cells from column 58: the mission in three, a slash, the tries in three, and p_trapsc
  // in the last nine.
  EXPECT_EQ(cells(s, rita, 58, 16), "  4/  7      321");
}

// Agents of boards' callers (named NAME@TAG) show the board's tag beside
// the alias, cut before the rank's column; BoardTags Off hides the tags.
TEST(Rankings, BoardCallersShowTheirBoardsTag) {
  // Both settings run against the same agents, so the tag is the only difference expected between
  // the two listings.
  for (bool shown : {true, false}) {
    GameDir dir;
    ASSERT_TRUE(dir.ok()) << dir.error();
    if (!shown) dir.config({"BoardTags Off"});
    game_fixture::add_agent(dir, kCaller, "Rita", {{"p_exper", "5000"}});
    game_fixture::add_agent(dir, "Anna@BBB", "Zapper", {{"p_exper", "400"}});
    // Twelve letters, the "@" and six letters of the tag fill the 19 cells of columns 12 to 30.
    // The last two letters of ABCDEFGH are cut, because the rank starts at column 31.
    game_fixture::add_agent(dir, "Anna Lee@ABCDEFGH", "TwelveLetter", {{"p_exper", "300"}, {"p_rank", "12"}});
    // The part after this "@" is a host name with a dot, and the row must show the bare alias
    // under both settings.
    game_fixture::add_agent(dir, "Bob@home.example", "Bobby", {{"p_exper", "200"}});  // no tag
    PtyProgram game(game_fixture::local_play(dir, kCaller));
    ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
    ASSERT_TRUE(game.wait_reply());
    game.type("S");
    ASSERT_TRUE(game.wait_for("AGENT RANKS")) << game.last_failure();
    ASSERT_TRUE(game.wait_reply());
    const harness::Screen& s = game.screen();
    // Returns the 19 cells of alias and tag, then the three of the rank. The "|" is put in here to
    // mark the column boundary and is not on the screen. An absent alias gives a text of its own,
    // so a failure says what happened.
    auto agent_cells = [&](const std::string& alias) {
      for (int row = 5; row <= 20; ++row)
        if (cells(s, row, 12, static_cast<int>(alias.size())) == alias) return cells(s, row, 12, 19) + "|" + cells(s, row, 31, 3);
      return std::string("(not listed)");
    };
    if (shown) {
      EXPECT_EQ(agent_cells("Zapper"), "Zapper@BBB         |  1") << s.dump();
      EXPECT_EQ(agent_cells("TwelveLetter"), "TwelveLetter@ABCDEF| 12") << s.dump();
    } else {
      // With the tags off their cells are blank, and the rank stays in its column.
      EXPECT_EQ(agent_cells("Zapper"), "Zapper             |  1") << s.dump();
      EXPECT_EQ(agent_cells("TwelveLetter"), "TwelveLetter       | 12") << s.dump();
    }
    EXPECT_EQ(agent_cells("Bobby"), "Bobby              |  1") << s.dump();
  }
}

}  // namespace

namespace {

TEST(Radar, ShowsWhereEveryAgentIs) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  dir.config({std::string("Tester ") + kCaller});  // the radar list is the chief tester's key
  game_fixture::add_agent(dir, kCaller, "Rita", {{"p_exper", "5000"}, {"p_rank", "3"}});
  struct Where {
    const char* alias;
    const char* module;
    const char* zone;
    const char* label;
  };
  // Modules 9, 1 and 5 have a label, while 0 and 7 have none and must leave the column blank. The
  // zones mix one and two digits.
  const Where agents[] = {{"Quester", "9", "21", "Key Quest"}, {"Idler", "0", "4", ""},
                          {"Lost", "7", "5", ""},             {"Lodger", "1", "1", "Center"},
                          {"Hunter", "5", "42", "Xybor's Droid"}};
  for (const Where& a : agents)
    game_fixture::add_agent(dir, std::string("Caller ") + a.alias, a.alias,
                            {{"p_flag1a", a.module}, {"p_zone", a.zone}});
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  game.type("{");
  ASSERT_TRUE(game.wait_for("ZONE RADAR TRACKER")) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  const harness::Screen& s = game.screen();
  for (const Where& a : agents) {
    // Row 0 means not found yet; it also keeps the loop going until the first match.
    int row = 0;
    for (int r = 5; r <= 20 && row == 0; ++r)
      if (cells(s, r, 12, 12).find(a.alias) == 0) row = r;
    ASSERT_NE(row, 0) << a.alias << "\n" << s.dump();
    // The two cells are compared as numbers, so a blank in front of a one-digit zone makes no
    // difference.
    std::string zone = cells(s, row, 41, 2);
    EXPECT_EQ(std::stoi(zone), std::stoi(a.zone)) << a.alias;
    std::string label = cells(s, row, 56, 14);
    // An all-blank label is erased to the empty string, which is what the agents without a label
    // expect.
    label.erase(label.find_last_not_of(' ') + 1);
    EXPECT_EQ(label, a.label) << a.alias;
    EXPECT_EQ(s.cell(row, 12).fg, 15) << "no highlight on the radar";
  }
  game.type(" ");
  ASSERT_TRUE(game.wait_for("Gleckles:")) << game.last_failure();
}

// The "}" list puts the caller's name where the "S" list has the alias, and the month and day of
// last play at the left edge.
TEST(Rankings, TheChiefTestersListShowsNamesAndTheDayOfLastPlay) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  dir.config({std::string("Tester ") + kCaller});
  game_fixture::add_agent(dir, kCaller, "Rita", {{"p_exper", "5000"}});
  // Olga does not log in during the test, so the date seeded here is the one the list must show.
  game_fixture::add_agent(dir, "Olga Oldtimer", "Olga",
                          {{"p_month", "9"}, {"p_day", "3"}, {"p_exper", "700"}});
  PtyProgram game(game_fixture::local_play(dir, kCaller));
  ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  game.type("}");
  ASSERT_TRUE(game.wait_for("AGENT RANKS")) << game.last_failure();
  ASSERT_TRUE(game.wait_reply());
  const harness::Screen& s = game.screen();
  int row = 0;
  // All 13 letters of the full name are compared, so a row showing only the alias "Olga" does not
  // match.
  for (int r = 5; r <= 20 && row == 0; ++r)
    if (cells(s, r, 12, 13) == "Olga Oldtimer") row = r;
  ASSERT_NE(row, 0) << s.dump();
  // Month and day are each padded to two cells: 9 and 3 give " 9/ 3".
  EXPECT_EQ(cells(s, row, 1, 5), " 9/ 3");
}

}  // namespace
