// Screen sources become real ANSI and text files.
#include <gtest/gtest.h>

#include "tests/content/fixture.h"
#include "tools/xybor_data/screens.h"

namespace xybor::content::testing {
namespace {

// The words add up to one PC attribute: the first colour is the foreground, a second one the
// background times 16, `b` adds 8 and `f` adds 128. With no colour named the foreground is 7, so
// an empty spec gives 7 and `b` alone 15. "b f y r" is 6 + 8 + 4 * 16 + 128 = 206.
TEST(ColourSpec, ReadAsTheDoorKitReadsIt) {
  struct Case { const char* words; int attribute; };
  const Case cases[] = {
      {"b y", 14}, {"y", 6}, {"bl", 1}, {"b r", 12}, {"c", 3}, {"b br", 14}, {"B W", 15},
      {"w bl", 7 + 16}, {"f r", 4 + 128}, {"b f y r", 14 + 64 + 128}, {"", 7}, {"b", 15}, {"gy", 7},
  };
  for (const auto& c : cases) {
    // Starts at a value no case expects, so a parser that returned true without setting it would
    // fail the comparison.
    int attribute = -1;
    std::string bad;
    ASSERT_TRUE(parse_colour_spec(c.words, attribute, bad)) << c.words;
    EXPECT_EQ(attribute, c.attribute) << "`" << c.words << "`";
  }
  int attribute;
  std::string bad;
  EXPECT_FALSE(parse_colour_spec("b pink", attribute, bad));
  EXPECT_EQ(bad, "pink");
}

// PC and ANSI number the colours in a different bit order: PC 1 is blue and becomes 34, PC 4 as
// background is red and becomes 41. The leading 0 resets the terminal, so brightness or flashing
// from an earlier colour does not carry over.
TEST(ColourSpec, AnsiSequenceForPcAttributes) {
  EXPECT_EQ(ansi_attribute(14), "\x1b[0;1;33;40m");        // yellow: PC brown + bright
  EXPECT_EQ(ansi_attribute(1 + 16 * 4), "\x1b[0;34;41m");  // blue on red
  EXPECT_EQ(ansi_attribute(3 + 128), "\x1b[0;5;36;40m");   // flashing cyan
}

TEST(CompileScreen, AnsiGetsColoursClearAndCrLf) {
  TempDir dir("screen");
  write_file(dir.path() / "X.ANS.txt", "`b r`██`w`╗\nsecond ☺\n\n\n");
  Diags diags;
  std::string bytes;
  ASSERT_TRUE(compile_screen("X.ANS", (dir.path() / "X.ANS.txt").string(), diags, bytes)) << diags.text();
  // The blank lines at the end of the source leave nothing behind: CR LF stands between the two
  // lines, none follows the last, and the screen closes with a reset.
  EXPECT_EQ(bytes, "\x1b[0m\x1b[2J\x1b[1;1H"
                   "\x1b[0;1;31;40m\xDB\xDB\x1b[0;37;40m\xBB\r\n"
                   "second \x01"
                   "\x1b[0m");
}

TEST(CompileScreen, TextFileIsPlainCp437) {
  TempDir dir("screen");
  write_file(dir.path() / "Y.TXT.txt", "═ HELP ═\n  line two\n");
  Diags diags;
  std::string bytes;
  ASSERT_TRUE(compile_screen("Y.TXT", (dir.path() / "Y.TXT.txt").string(), diags, bytes)) << diags.text();
  EXPECT_EQ(bytes, "\xCD HELP \xCD\r\n  line two");
}

TEST(CompileScreen, WidthCountsWhatIsShownNotTheColourCodes) {
  TempDir dir("screen");
  std::string line;
  // Six characters of source for one shown: 474 in the line, yet 79 columns on the screen.
  for (int i = 0; i < 79; ++i) line += "`b y`░";
  write_file(dir.path() / "W.ANS.txt", line + "\n");
  Diags diags;
  std::string bytes;
  EXPECT_TRUE(compile_screen("W.ANS", (dir.path() / "W.ANS.txt").string(), diags, bytes)) << diags.text();
}

// The door pauses a text file every 22 lines: a file whose last page would
// hold one line alone (its closing rule, say) is refused.
TEST(CompileScreen, ATextFileLeavesNoLineAloneOnItsLastPage) {
  // 23 is one full page and one line, 45 two full pages and one line; 24 passes because two lines
  // share the last page.
  const struct {
    int lines;
    bool fits;
  } cases[] = {{22, true}, {23, false}, {24, true}, {44, true}, {45, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    TempDir dir("screen");
    std::string text;
    for (int i = 1; i <= c.lines; ++i) text += "line " + std::to_string(i) + "\n";
    write_file(dir.path() / "P.TXT.txt", text);
    Diags diags;
    std::string bytes;
    EXPECT_EQ(compile_screen("P.TXT", (dir.path() / "P.TXT.txt").string(), diags, bytes), c.fits) << diags.text();
    if (!c.fits && !diags.empty()) {
      // The finding points at the lone line itself, which is the last of the file.
      EXPECT_EQ(diags.list()[0].line, c.lines);
    }
  }
}

TEST(ShippedScreens, EveryScreenTheGameShowsIsShipped) {
  std::vector<Screen> screens;
  Diags diags;
  load_screens(std::string(XYBOR_CONTENT_DIR) + "/screens", screens, diags);
  EXPECT_TRUE(diags.empty()) << diags.text();
  EXPECT_EQ(screens.size(), shipped_screens().size());
}

// HELP.TXT lists the commands of every place they work.
TEST(ShippedScreens, HelpNamesEveryCommandByPlace) {
  const std::string help = read_file(fs::path(XYBOR_CONTENT_DIR) / "screens/HELP.TXT.txt");
  for (const char* heading : {"EVERYWHERE", "ON THE ZONE MAP", "IN THE CENTER", "IN A BATTLE", "ON A MISSION", "IN A TRAP"})
    EXPECT_NE(help.find(heading), std::string::npos) << heading;
  // The blanks around the single letters keep them from matching inside a word of the text.
  for (const char* command : {"8 2 4 6", "7 9 1 3", "   S ", "   R ", "   ? ", "   Q ", "   Z ", "   L ", "   N ",
                              "   * ", "   C ", "   Y ", "   Enter ", "   4 6 ", "Bank", "Store", "Lounge", "Lab", "Messages", "Office",
                              "Quarters", "Romance", "Gallery", "Lobby"})
    EXPECT_NE(help.find(command), std::string::npos) << "\"" << command << "\"";
}

}  // namespace
}  // namespace xybor::content::testing
