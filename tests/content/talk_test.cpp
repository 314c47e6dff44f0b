// How talk files become texts: numbering, comments, the lines kept, the
// byte limit counted in code page 437.
#include <gtest/gtest.h>

#include "tests/content/fixture.h"
#include "tools/xybor_data/places.h"
#include "tools/xybor_data/talk.h"

namespace xybor::content::testing {
namespace {

// Writes small text files into temporary directories, runs the loaders over them and compares the
// parsed lines, positions and diagnostics with what each case expects. The helper here discards
// the loader's own result, so the Diags passed in is where a test sees trouble, and tests
// expecting clean input check it before the texts. Lookups by number give a pointer that is tested
// for null before use. The last test hands a loaded set on to the screen placement check.
TalkSet load(const std::string& text, Diags& diags) {
  TempDir dir("talk");
  write_file(dir.path() / "talk.txt", text);
  TalkSet talk;
  load_talk_file((dir.path() / "talk.txt").string(), talk, diags);
  return talk;
}

TEST(Talk, LinesUpToTheNextHeaderWithCommentsSkippedAndTrailingBlanksDropped) {
  Diags diags;
  const TalkSet talk = load(
      "# a comment before any text\n"
      "@12\n"
      "first line\n"
      "# a comment inside the text is no line\n"
      "\n"
      "   third, after an empty line\n"
      "\n"
      "\n"
      "@7  \n"
      "`b y`seven\n",
      diags);
  EXPECT_TRUE(diags.empty()) << diags.text();
  const Text* t12 = talk.find(12);
  ASSERT_NE(t12, nullptr);
  // The blank between two lines is kept as an empty entry, the comment leaves no entry at all, and
  // the two blanks before @7 are dropped. Leading spaces survive.
  EXPECT_EQ(t12->lines, (std::vector<std::string>{"first line", "", "   third, after an empty line"}));
  EXPECT_EQ(t12->line, 2);
  const Text* t7 = talk.find(7);
  ASSERT_NE(t7, nullptr);
  EXPECT_EQ(t7->lines, (std::vector<std::string>{"`b y`seven"}));
}

TEST(Talk, PicturesBecomeCp437AndCountAsOneByte) {
  Diags diags;
  std::string wide;
  for (int i = 0; i < 95; ++i) wide += "═";  // 95 bytes in CP437, 285 in UTF-8
  const TalkSet talk = load("@196\n☻\n@300\n" + wide + "\n", diags);
  // A limit counted over the UTF-8 bytes would see three times the length that is stored.
  EXPECT_TRUE(diags.empty()) << diags.text();
  ASSERT_NE(talk.find(196), nullptr);
  EXPECT_EQ(talk.find(196)->lines.at(0), "\x02");
  ASSERT_NE(talk.find(300), nullptr);
  EXPECT_EQ(talk.find(300)->lines.at(0), std::string(95, '\xCD'));
}

TEST(Talk, TextOutsideATextIsRefused) {
  Diags diags;
  load("stray words\n@1\nfine\n", diags);
  // The valid text after the stray line must add no second diagnostic.
  ASSERT_EQ(diags.size(), 1u) << diags.text();
  EXPECT_EQ(diags.list()[0].line, 1);
  EXPECT_NE(diags.list()[0].what.find("outside a text"), std::string::npos);
}

TEST(Talk, FilesAreReadTalkFirstThenTheOthersInNameOrder) {
  TempDir dir("talkfiles");
  for (const char* name : {"talk.txt", "talk-world.txt", "talk-core.txt", "talk-needed.txt", "other.txt"})
    write_file(dir.path() / name, "");
  const auto files = talk_files(dir.path().string());
  std::vector<std::string> names;
  for (const auto& f : files) names.push_back(fs::path(f).filename().string());
  // The plain file leads although '-' sorts before '.', and talk-needed.txt is left out despite
  // its prefix.
  EXPECT_EQ(names, (std::vector<std::string>{"talk.txt", "talk-core.txt", "talk-world.txt"}));
}

TEST(Talk, NeededNumbersAcceptBlanksAndCommas) {
  TempDir dir("needed");
  write_file(dir.path() / "n.txt", "# numbers\n1 2,3\n  40\n");
  std::vector<NeededText> needed;
  Diags diags;
  ASSERT_TRUE(load_needed((dir.path() / "n.txt").string(), needed, diags));
  EXPECT_TRUE(diags.empty()) << diags.text();
  ASSERT_EQ(needed.size(), 4u);
  EXPECT_EQ(needed[3].number, 40);
  EXPECT_EQ(needed[3].line, 3);
  write_file(dir.path() / "n.txt", "1 two\n");
  load_needed((dir.path() / "n.txt").string(), needed, diags);
  // The same Diags was empty after the first load, so this counts the second load alone.
  ASSERT_EQ(diags.size(), 1u);
  EXPECT_EQ(diags.list()[0].column, 3);
}

// A text must fit the row the game shows it on: past column 80 a line wraps
// onto the next row, where nothing clears it. Colour codes take no column; the
// first style appends a blank; a run-on paragraph may fill the rows to the
// screen's end.
TEST(Talk, TextsThatRunPastTheScreenEdgeWhereTheGameShowsThemAreRefused) {
  const std::string x79(79, 'x');
  struct width_case {
    const char* what;
    int number;
    std::string line;  // one line, or the lines of a paragraph joined by \n
    bool fits;
  };
  // The last column is start + length - 1: from column 48, 33 characters end at 80. Style 1 needs
  // one more for its blank, so from column 56 only 24 fit.
  const width_case cases[] = {
      {"column 1, style 1: 79 and the blank", 218, x79, true},
      {"column 1, style 1: 80 and the blank", 218, x79 + "x", false},
      {"colour codes take no column", 218, "`b w`" + x79 + "`w`", true},
      {"a second line too long", 223, "short\n" + x79 + "xx", false},
      {"column 48, style 2: 33 reach column 80", 122, std::string(33, 'v'), true},
      {"column 48, style 2: 34 do not", 122, std::string(34, 'v'), false},
      {"column 56, style 1: 24 and the blank", 142, std::string(24, 'p'), true},
      {"column 56, style 1: 25 and the blank", 142, std::string(25, 'p'), false},
      {"row 23 paragraph: 80 + blank + 79 fill rows 23 and 24", 194, std::string(80, 'm') + "\n" + x79, true},
      {"row 23 paragraph: one more would scroll", 194, std::string(80, 'm') + "\n" + x79 + "m", false},
  };
  for (const width_case& c : cases) {
    SCOPED_TRACE(c.what);
    Diags load_diags;
    const TalkSet talk = load("@" + std::to_string(c.number) + "\n" + c.line + "\n", load_diags);
    ASSERT_TRUE(load_diags.empty()) << load_diags.text();
    Diags diags;
    check_text_places(talk, diags);
    EXPECT_EQ(diags.empty(), c.fits) << diags.text();
    // A failed EXPECT does not stop the test, so the list must be known to hold an entry before it
    // is indexed.
    if (!c.fits && !diags.empty()) {
      EXPECT_NE(diags.list()[0].what.find("text " + std::to_string(c.number)), std::string::npos);
      // The line at fault (a paragraph's header line).
      const bool paragraph = c.number == 194;
      const bool second = c.line.find('\n') != std::string::npos;
      EXPECT_EQ(diags.list()[0].line, paragraph ? 1 : second ? 3 : 2);
    }
  }
}

}  // namespace
}  // namespace xybor::content::testing
