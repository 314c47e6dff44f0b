// The text table's three styles and its capture lines, and the standard
// prompts, read off the screen of a probe program (tests/core/probe.cpp)
// on a game directory whose `talk` table the test extends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/table/d4.h"
#include "tests/fixture/game_dir.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

// Texts the shipped table does not use: 900 has 30 lines, 901 three.
void add_texts(const GameDir& dir) {
  CODE4 code;
  d4init(&code);
  code.read_only = 0;
  DATA4* talk = d4open(&code, dir.file("talk").c_str());
  ASSERT_NE(talk, nullptr);
  FIELD4* number = d4field(talk, "t_number");
  FIELD4* line = d4field(talk, "t_talk");
  auto append = [&](int n, const std::string& text) {
    d4append_start(talk, 0);
    d4blank(talk);
    f4assign_int(number, n);
    f4assign(line, text.c_str());
    d4append(talk);
  };
  for (int i = 1; i <= 30; ++i) append(900, "line " + std::to_string(i));
  for (const char* l : {"alpha", "beta", "gamma"}) append(901, l);
  // Text 45 keeps two lines: its third becomes a text of its own.
  d4tag_select(talk, nullptr);
  int seen = 0;
  for (d4top(talk); !d4eof(talk); d4skip(talk, 1))
    if (f4int(number) == 45 && ++seen == 3) f4assign_int(number, 945);
  d4flush(talk);
  d4unlock(talk);
  d4init_undo(&code);
}

PtyProgram probe(const GameDir& dir, std::vector<std::string> steps) {
  harness::ProgramOptions options;
  options.path = XYBOR_CORE_PROBE;
  options.args = std::move(steps);
  options.env = {"LC_ALL=C", "LANG=C"};
  options.cwd = dir.path();
  return PtyProgram(options);
}

class Texts : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.ok()) << dir.error();
    add_texts(dir);
  }
  GameDir dir;
};

TEST_F(Texts, LongTextStopsAfter23Lines) {
  PtyProgram p = probe(dir, {"text:900:1:1:2", "wait"});
  ASSERT_TRUE(p.wait_for("line 23")) << p.last_failure();
  ASSERT_TRUE(p.wait_reply());
  EXPECT_EQ(p.screen().row_text(1), "line 1");
  EXPECT_EQ(p.screen().row_text(23), "line 23");
  EXPECT_EQ(p.screen().row_text(24), "") << p.screen().dump();
  p.type(" ");
  EXPECT_EQ(p.wait_exit(), 10);
}

TEST_F(Texts, StylesClearKeepOrJoin) {
  const std::string filler(60, '#');
  struct style_case {
    int style;
    const char* row5;
    const char* row6;
  };
  const style_case styles[] = {
      // Each line cleared from its column, printed with a trailing blank.
      {1, "####alpha", "####beta"},
      // Nothing cleared: the filler beside each line stays.
      {2, "####alpha###################################################",
       "####beta####################################################"},
      // One paragraph from the first position; the rows below stay.
      {3, "####alpha beta gamma", "############################################################"},
  };
  for (const style_case& c : styles) {
    SCOPED_TRACE(c.style);
    PtyProgram p = probe(dir, {"put:5:1:" + filler, "put:6:1:" + filler, "put:7:1:" + filler,
                               "text:901:5:5:" + std::to_string(c.style), "put:12:1:done",
                               "wait"});
    ASSERT_TRUE(p.wait_for("done")) << p.last_failure();
    EXPECT_EQ(p.screen().row_text(5), c.row5) << p.screen().dump();
    EXPECT_EQ(p.screen().row_text(6), c.row6) << p.screen().dump();
    if (c.style == 1) {
      // The appended blank is cleared ground, the cell after "beta" too.
      EXPECT_EQ(p.screen().cell(6, 9).ch, U' ');
    }
    p.type(" ");
    EXPECT_EQ(p.wait_exit(), 10);
  }
}

TEST_F(Texts, MissingNumberShowsNothing) {
  PtyProgram p = probe(dir, {"put:3:1:before", "text:4321:3:1:1", "put:12:1:done", "wait"});
  ASSERT_TRUE(p.wait_for("done")) << p.last_failure();
  EXPECT_EQ(p.screen().row_text(3), "before") << p.screen().dump();
  p.type(" ");
  EXPECT_EQ(p.wait_exit(), 10);
}

TEST_F(Texts, CaptureLinesFollowStyleOneOfTexts40To49) {
  struct capture_case {
    const char* name;
    std::vector<std::string> shown;
    bool kept_from_46[3];  // each capture line still holds text 46's
    bool changed[3];       // each capture line holds another text's line
  };
  const capture_case cases[] = {
      {"ThreeLines", {"text:46:2:1:1"}, {true, true, true}, {false, false, false}},
      // Text 45 has two lines here: the third capture line keeps text 46's.
      {"TwoLines", {"text:46:2:1:1", "text:45:2:1:1"}, {false, false, true}, {true, true, false}},
      {"OtherStyles", {"text:46:2:1:1", "text:47:2:1:2", "text:48:2:1:3"}, {true, true, true},
       {false, false, false}},
      {"OtherNumbers", {"text:46:2:1:1", "text:901:2:1:1", "text:50:2:1:1"}, {true, true, true},
       {false, false, false}},
  };
  // Text 46's lines as the capture holds them: with the appended blank.
  std::vector<std::string> lines46;
  {
    PtyProgram p = probe(dir, {"text:46:2:1:2", "put:12:1:done", "wait"});
    ASSERT_TRUE(p.wait_for("done")) << p.last_failure();
    for (int r = 2; r <= 4; ++r) lines46.push_back("[" + p.screen().row_text(r) + " ]");
    p.type(" ");
    p.wait_exit();
  }
  for (const capture_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> steps = c.shown;
    steps.push_back("capture");
    steps.push_back("put:12:1:done");
    steps.push_back("wait");
    PtyProgram p = probe(dir, steps);
    ASSERT_TRUE(p.wait_for("done")) << p.last_failure();
    for (int i = 0; i < 3; ++i) {
      std::string got = p.screen().row_text(20 + i);
      EXPECT_EQ(got == lines46[i], c.kept_from_46[i]) << "line " << i + 1 << ": " << got;
      if (c.changed[i]) {
        EXPECT_NE(got, "[]");
      }
    }
    p.type(" ");
    EXPECT_EQ(p.wait_exit(), 10);
  }
}

TEST(Prompts, AnswersAndIgnoredKeys) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  struct prompt_case {
    const char* step;
    const char* keys;  // typed one by one
    const char* shown;
  };
  const prompt_case cases[] = {
      {"yesorno:18:1", "\r", "answer 1"},  {"yesorno:18:1", "n", "answer 0"},
      {"yesorno:18:1", "N", "answer 0"},   {"yesorno:18:1", "y", "answer 1"},
      {"yesorno:18:1", "xqY", "answer 1"}, {"yesorno:18:1", "xqn", "answer 0"},
      {"yes_no:18:1", "x", "answer 1"},    {"yes_no:18:1", "n", "answer 0"},
      {"yes:18:1", "nq\r", "answer"},
  };
  for (const prompt_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.step << " keys " << c.keys);
    PtyProgram p = probe(dir, {"put:18:1:left of the prompt", c.step, "wait"});
    ASSERT_TRUE(p.wait_for("?")) << p.last_failure();
    ASSERT_TRUE(p.wait_reply());
    // The prompt's line is cleared from its column first.
    EXPECT_EQ(p.screen().row_text(18).find("left of"), std::string::npos) << p.screen().dump();
    std::string keys = c.keys;
    for (size_t i = 0; i < keys.size(); ++i) {
      p.type(keys.substr(i, 1));
      ASSERT_TRUE(p.wait_reply());
      // Ignored keys leave the prompt waiting.
      if (i + 1 < keys.size()) {
        EXPECT_EQ(p.screen().row_text(24), "") << p.screen().dump();
      }
    }
    ASSERT_TRUE(p.wait_for(c.shown)) << p.last_failure();
    EXPECT_EQ(p.screen().row_text(18), "") << p.screen().dump();
    p.type(" ");
    EXPECT_EQ(p.wait_exit(), 10);
  }
}

TEST(Prompts, AnyKeyClearsRow23FirstAnyKey2DoesNot) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  struct any_case {
    const char* step;
    const char* row23;
  };
  const any_case cases[] = {{"anykey", "Any Key..."}, {"anykey2", "Any Key...e me"}};
  for (const any_case& c : cases) {
    SCOPED_TRACE(c.step);
    PtyProgram p = probe(dir, {"put:23:1:can you see me", c.step, "put:12:1:done", "wait"});
    ASSERT_TRUE(p.wait_for("Any Key")) << p.last_failure();
    ASSERT_TRUE(p.wait_reply());
    EXPECT_EQ(p.screen().row_text(23), c.row23) << p.screen().dump();
    EXPECT_EQ(p.screen().cell(23, 1).fg, 15);
    p.type("x");
    ASSERT_TRUE(p.wait_for("done")) << p.last_failure();
    EXPECT_EQ(p.screen().row_text(23), "");
    p.type(" ");
    EXPECT_EQ(p.wait_exit(), 10);
  }
}

TEST(Prompts, ClearingColoursAndDots) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  std::vector<std::string> steps;
  for (int r = 1; r <= 24; ++r) steps.push_back("put:" + std::to_string(r) + ":1:row");
  steps.insert(steps.end(), {"clear:17", "colour:15:8:2:10", "colour:10:1:2:11", "pause:0:3:10",
                             "pause:4:4:10", "put:5:1:done", "wait"});
  PtyProgram p = probe(dir, steps);
  ASSERT_TRUE(p.wait_for("done")) << p.last_failure();
  const harness::Screen& s = p.screen();
  EXPECT_EQ(s.row_text(16), "row");
  for (int r = 17; r <= 24; ++r) EXPECT_EQ(s.row_text(r), "") << "row " << r;
  // White on background 8: the attribute's blink bit, on black.
  EXPECT_EQ(s.cell(2, 10).fg, 15);
  EXPECT_TRUE(s.cell(2, 10).blink);
  EXPECT_EQ(s.cell(2, 10).bg, 0);
  EXPECT_EQ(s.cell(2, 11).fg, 10);
  EXPECT_EQ(s.cell(2, 11).bg, 1);
  EXPECT_FALSE(s.cell(2, 11).blink);
  EXPECT_EQ(s.row_text(3), "row      .") << s.dump();
  EXPECT_EQ(s.row_text(4), "row      .....") << s.dump();
  p.type(" ");
  EXPECT_EQ(p.wait_exit(), 10);
}

}  // namespace
