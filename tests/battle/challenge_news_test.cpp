// The news line of a challenge with the boards' tags of boards' callers.
#include <gtest/gtest.h>

#include <string>

#include "battle/challenge.h"
#include "comm/news.h"
#include "share/board_tag.h"

namespace {

TEST(ChallengeNews, BoardsTagsStandBesideTheAliasesWhereTheLineHasRoom) {
  struct Case {
    const char *one, *one_name, *two, *two_name;
    bool shown;
    std::string line;
  };
  const std::string won = " `b y`to a battle & won.";
  // Colour codes count toward the length. The last line is 76 characters bare, and each
  // eight-letter tag adds 11 with its space and brackets, so both would make 98; then both are
  // dropped, not just one.
  const Case cases[] = {
      {"Ace", "Ace Hunter", "Bo", "Bo Target", true, "`b r`Ace `b y`challenged `b bl`Bo" + won},
      {"Ace", "Ace@BBB", "Bo", "Bo Target", true, "`b r`Ace (BBB) `b y`challenged `b bl`Bo" + won},
      {"Ace", "Ace@BBB", "Bo", "Bo@AAA", true, "`b r`Ace (BBB) `b y`challenged `b bl`Bo (AAA)" + won},
      {"Ace", "Ace@BBB", "Bo", "Bo@AAA", false, "`b r`Ace `b y`challenged `b bl`Bo" + won},
      {"Ace", "joe@home.example", "Bo", "Bo", true, "`b r`Ace `b y`challenged `b bl`Bo" + won},
      // Two twelve-letter aliases with eight-letter tags: no room, no tags.
      {"TwelveLetter", "Anna@ABCDEFGH", "LetterTwelve", "Bob@HGFEDCBA", true,
       "`b r`TwelveLetter `b y`challenged `b bl`LetterTwelve" + won},
  };
  for (const Case& c : cases) {
    set_board_tags_shown(c.shown);
    // Room for one character beyond kNewsLine plus the terminator, so an overlong line can still
    // show up in the length check below.
    char line[kNewsLine + 2];
    challenge_news_tagged(c.one, c.one_name, c.two, c.two_name, 1, line, sizeof line);
    EXPECT_EQ(line, c.line) << c.one_name << " / " << c.two_name;
    EXPECT_LE(std::string(line).size(), size_t{kNewsLine});
  }
  // The setting outlives the loop, so it is put back on for the tests that follow.
  set_board_tags_shown(true);
}

TEST(ChallengeNews, BoardTagsSettingAndNames) {
  struct Case {
    const char* name;
    const char* tag;
  };
  // A tag may have trailing blanks but not a ninth letter or a digit, and needs a name before the
  // "@".
  const Case cases[] = {{"Anna@BBB", "BBB"}, {"Anna Lee@abcdefgh  ", "abcdefgh"}, {"Anna@abcdefghi", ""},
                        {"Anna@B2", ""},     {"@BBB", ""},                      {"Anna", ""},
                        {"Anna@", ""}};
  for (const Case& c : cases) EXPECT_EQ(board_tag_of(c.name), c.tag) << c.name;
  // "Yes" comes last, which leaves the tags shown.
  for (auto [value, shown] : {std::pair{"Off", false}, {"on", true}, {"No", false}, {"Yes", true}}) {
    EXPECT_TRUE(board_tags_config("BoardTags", value));
    EXPECT_EQ(board_tags_shown(), shown) << value;
  }
  EXPECT_FALSE(board_tags_config("Tester", "Anna"));
  struct Cut {
    const char *alias, *name;
    size_t width;
    const char* shown;
  };
  // Width 19 less twelve letters and the "@" leaves six for the tag. Width 15 would leave two of
  // eight, so the tag goes entirely, while a whole two-letter tag still fits at 14.
  const Cut cuts[] = {{"TwelveLetter", "Anna@ABCDEFGH", 19, "TwelveLetter@ABCDEF"},
                      {"TwelveLetter", "Anna@ABCDEFGH", 16, "TwelveLetter@ABC"},
                      {"TwelveLetter", "Anna@ABCDEFGH", 15, "TwelveLetter"},
                      {"ElevenChars", "Anna@AB", 14, "ElevenChars@AB"},
                      {"Zapper", "Anna", 19, "Zapper"}};
  for (const Cut& c : cuts) EXPECT_EQ(alias_with_tag(c.alias, c.name, c.width), c.shown) << c.width;
}

}  // namespace
