// How talk files become texts: numbering, comments, the lines kept, the
// byte limit counted in code page 437.
#include <gtest/gtest.h>

#include "tests/content/fixture.h"
#include "tools/xybor_data/talk.h"

namespace xybor::content::testing {
namespace {

// Each case writes small files into a temporary directory, runs a loader or the file listing on
// them and checks what comes back. This helper loads one string as talk.txt into an empty set and
// returns the set, while complaints gather in the caller's Diags, so a case can check both. The
// last two tests call talk_files and load_needed directly, because they need several files or
// another format.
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
  // The empty line between two lines of text stays and so do the leading spaces; only the two
  // blank lines before the next header go.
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
  EXPECT_TRUE(diags.empty()) << diags.text();
  ASSERT_NE(talk.find(196), nullptr);
  EXPECT_EQ(talk.find(196)->lines.at(0), "\x02");
  ASSERT_NE(talk.find(300), nullptr);
  EXPECT_EQ(talk.find(300)->lines.at(0), std::string(95, '\xCD'));
}

TEST(Talk, TextOutsideATextIsRefused) {
  Diags diags;
  load("stray words\n@1\nfine\n", diags);
  // Exactly one complaint: the text under @1 loads without another. The assertion also guards the
  // index below.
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
  // Plain name order would put talk-core.txt before talk.txt, since '-' sorts before '.'.
  // talk-needed.txt and other.txt are left out.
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
  // The first load left diags empty, so the one entry is from the second; "two" starts at column
  // 3, counted from 1.
  ASSERT_EQ(diags.size(), 1u);
  EXPECT_EQ(diags.list()[0].column, 3);
}

}  // namespace
}  // namespace xybor::content::testing
