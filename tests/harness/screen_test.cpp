/*
 * Feeds byte strings straight into a Screen, with no program or pseudo-terminal, and checks text,
 * colours, cursor and replies. Most tests are tables: each case gets a fresh Screen from fed(), so
 * no colour or cursor position leaks from one case into the next. Tests that need earlier state,
 * such as split sequences or scrolling, keep one Screen and feed it several times. Expected
 * colours are PC numbers while the sequences carry ANSI numbers, so red is sent as 31 and read as
 * 4.
 */
#include "tests/harness/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace harness {
namespace {

// Screen can be moved but not copied, so the result is handed over with its whole state and can be
// fed further.
Screen fed(std::string_view bytes) {
  Screen s;
  s.feed(bytes);
  return s;
}

// ANSI's colour numbers for PC colours 0-7, written out as a terminal manual
// lists them (black blue green cyan red magenta brown grey).
const char* const kAnsiDigit[8] = {"0", "4", "2", "6", "1", "5", "3", "7"};

// Covers bytes that move the cursor and bytes that other terminals treat as controls but that are
// pictures here.
TEST(ScreenText, OnlySixBytesActAsControls) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string row1;
    std::string row2;
    int cursor_row;
    int cursor_col;
  };
  // TAB from column 2 lands on column 9, so B stands there and the cursor ends at 10. Literals are
  // split after a hex escape where the next letter is a hex digit, as B would otherwise join the
  // number; the NUL case gives its length, or the string would end at the NUL.
  const std::vector<Case> cases = {
      {"BEL rings and does not move", "A\aB", "AB", "", 1, 3},
      {"BS moves back without erasing", "AB\bC", "AC", "", 1, 3},
      {"TAB goes to the next stop of 8", "A\tB", "A       B", "", 1, 10},
      {"LF goes down without a return", "AB\nC", "AB", "  C", 2, 4},
      {"CR returns", "AB\rC", "CB", "", 1, 2},
      {"CR LF starts the next line", "AB\r\nC", "AB", "C", 2, 2},
      {"NUL shows nothing", std::string("A\0B", 3), "AB", "", 1, 3},
      {"0x0B is a picture", "A\x0b" "B", "A♂B", "", 1, 4},
      {"0x0C is a picture", "A\x0c" "B", "A♀B", "", 1, 4},
      {"0x0E is a picture", "A\x0e" "B", "A♫B", "", 1, 4},
      {"0x0F is a picture", "A\x0f" "B", "A☼B", "", 1, 4},
      {"0x1A is a picture", "A\x1a" "B", "A→B", "", 1, 4},
      {"0x7F is a picture", "A\x7f" "B", "A⌂B", "", 1, 4},
      {"0x84 is a picture", "A\x84" "B", "AäB", "", 1, 4},
      {"0x9B is a picture, not a CSI", "A\x9b" "31mB", "A¢31mB", "", 1, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s = fed(c.bytes);
    EXPECT_EQ(s.row_text(1), c.row1);
    EXPECT_EQ(s.row_text(2), c.row2);
    EXPECT_EQ(s.cursor_row(), c.cursor_row);
    EXPECT_EQ(s.cursor_col(), c.cursor_col);
  }
  EXPECT_EQ(fed("\a\a").bells(), 2);
}

TEST(ScreenText, EveryPictureByteShowsItsGlyph) {
  for (int b = 1; b < 256; ++b) {
    // BEL, BS, TAB, LF, CR and ESC act as controls; the loop starts at 1 because NUL shows
    // nothing.
    if (b == 7 || b == 8 || b == 9 || b == 10 || b == 13 || b == 27) continue;
    Screen s = fed(std::string(1, static_cast<char>(b)));
    EXPECT_EQ(s.cell(1, 1).ch, cp437_to_unicode(static_cast<unsigned char>(b))) << "byte " << b;
    // A glyph taken as double width or as a combining mark would leave the cursor elsewhere and
    // shift the rest of a picture.
    EXPECT_EQ(s.cursor_col(), 2) << "byte " << b << " takes one column";
  }
}

TEST(ScreenText, LastColumnWrapsWhenTheNextCharacterComes) {
  Screen s = fed(std::string(80, 'a'));
  // After 80 letters the wrap is still pending, so a full row alone must not move the cursor down
  // or scroll.
  EXPECT_EQ(s.cursor_row(), 1);
  EXPECT_EQ(s.row_text(2), "");
  s.feed("b");
  EXPECT_EQ(s.row_text(1), std::string(80, 'a'));
  EXPECT_EQ(s.row_text(2), "b");
}

TEST(ScreenText, BottomLineScrollsUp) {
  Screen s;
  for (int i = 1; i <= 25; ++i) s.feed("line " + std::to_string(i) + "\r\n");
  EXPECT_EQ(s.row_text(1), "line 3");
  EXPECT_EQ(s.row_text(23), "line 25");
  EXPECT_EQ(s.row_text(24), "");
  EXPECT_EQ(s.cursor_row(), 24);
}

TEST(ScreenColour, DefaultIsGreyOnBlack) {
  Screen s = fed("x");
  // One cell that was written and one that was never touched; both must show the default colours.
  for (const Cell& c : {s.cell(1, 1), s.cell(24, 80)}) {
    EXPECT_EQ(c.fg, 7);
    EXPECT_EQ(c.bg, 0);
    EXPECT_FALSE(c.blink);
  }
  EXPECT_EQ(s.cell(1, 1).attribute(), 7);
}

TEST(ScreenColour, EveryForegroundOnEveryBackground) {
  for (int fg = 0; fg < 16; ++fg) {
    for (int bg = 0; bg < 8; ++bg) {
      // Spreads blink over the combinations, so it is tested both on and off with bright and dark
      // colours.
      const bool blink = (fg + bg) % 3 == 0;
      // For foreground 12 on background 1 this gives 0;1;31;44: reset, bold for the bright bit,
      // red for 12 & 7 = 4, and blue. 13 % 3 is 1, so there is no blink.
      std::string sgr = std::string("\x1b[0;") + (fg >= 8 ? "1;" : "") + (blink ? "5;" : "") +
                        "3" + kAnsiDigit[fg & 7] + ";4" + kAnsiDigit[bg] + "m#";
      Cell c = fed(sgr).cell(1, 1);
      EXPECT_EQ(c.ch, U'#');
      // The leading ESC is cut from the message, or a failure would recolour the terminal that
      // prints it.
      EXPECT_EQ(c.fg, fg) << sgr.substr(1);
      EXPECT_EQ(c.bg, bg) << sgr.substr(1);
      EXPECT_EQ(c.blink, blink) << sgr.substr(1);
      EXPECT_EQ(c.attribute(), fg + 16 * bg + (blink ? 128 : 0));
    }
  }
}

TEST(ScreenColour, AttributeChanges) {
  struct Case {
    const char* sgr;
    int fg;
    int bg;
    bool blink;
  };
  // Each case starts from grey on black. In the reverse case red on green, 4 on 2, reads back as 2
  // on 4. In the last one the numbers 1, 2 and 3 belong to the true colour; taken as attributes
  // they would turn on bold, but only 33 may act, giving 6.
  const std::vector<Case> cases = {
      {"\x1b[1m", 15, 0, false},               // bold on the default grey: white
      {"\x1b[31m\x1b[1m", 12, 0, false},       // bold after the colour
      {"\x1b[1m\x1b[34m", 9, 0, false},        // colour after bold keeps bright
      {"\x1b[1;31m\x1b[22m", 4, 0, false},     // normal intensity
      {"\x1b[1;31;44m\x1b[0m", 7, 0, false},   // reset
      {"\x1b[1;31;44m\x1b[m", 7, 0, false},    // reset with no number
      {"\x1b[;32m", 2, 0, false},              // an empty number is 0
      {"\x1b[5m\x1b[25m", 7, 0, false},        // blink off
      {"\x1b[33;42m\x1b[39;49m", 7, 0, false}, // default colours
      {"\x1b[1;33m\x1b[39m", 15, 0, false},    // default foreground stays bright
      {"\x1b[7;31;42m", 2, 4, false},          // reverse swaps the colours
      {"\x1b[7;31;42m\x1b[27m", 4, 2, false},
      {"\x1b[95;104m", 13, 1, false},          // the bright codes
      {"\x1b[38;5;12;48;5;3m", 9, 6, false},   // the sixteen of the 256
      {"\x1b[38;2;1;2;3;33m", 6, 0, false},    // a true colour is skipped whole
  };
  for (const Case& c : cases) {
    Cell cell = fed(std::string(c.sgr) + "x").cell(1, 1);
    EXPECT_EQ(cell.fg, c.fg) << &c.sgr[1];
    EXPECT_EQ(cell.bg, c.bg) << &c.sgr[1];
    EXPECT_EQ(cell.blink, c.blink) << &c.sgr[1];
  }
}

TEST(ScreenColour, ClearingTakesTheColoursOfTheMoment) {
  Screen s = fed("hello\x1b[1;33;44m\x1b[2J");
  // 24 empty rows have 23 line breaks between them.
  EXPECT_EQ(s.text(), std::string(23, '\n'));
  EXPECT_EQ(s.cursor_row(), 1);  // as ANSI.SYS, the clear also homes
  EXPECT_EQ(s.cursor_col(), 1);
  for (const Cell& c : {s.cell(1, 1), s.cell(12, 40), s.cell(24, 80)}) {
    EXPECT_EQ(c.ch, U' ');
    EXPECT_EQ(c.fg, 14);
    EXPECT_EQ(c.bg, 1);
  }

  // The clear left the cursor at home, so the letters start row 1. The cursor then goes to column
  // 3 and the rest of the row is cleared in red, while a and b keep their black background.
  s.feed("\x1b[0mabcdef\x1b[1;3H\x1b[41m\x1b[K");
  EXPECT_EQ(s.row_text(1), "ab");
  EXPECT_EQ(s.cell(1, 2).bg, 0);
  EXPECT_EQ(s.cell(1, 3).bg, 4);
  EXPECT_EQ(s.cell(1, 80).bg, 4);
  // Row 2 still has the blue of the earlier full clear, so clearing to the end of a line must stop
  // at that line.
  EXPECT_EQ(s.cell(2, 1).bg, 1);
}

TEST(ScreenCursor, Moves) {
  struct Case {
    const char* seq;
    int row;
    int col;
  };
  // Moves past an edge stop there: column 10 less 20 gives 1, and 99;99 gives 24;80. A missing
  // number counts as 1. ESC 7 and ESC 8 are written as split literals because the digit would
  // otherwise be read into the hex escape.
  const std::vector<Case> cases = {
      {"\x1b[5;10H", 5, 10},
      {"\x1b[5;10f", 5, 10},
      {"\x1b[5;10H\x1b[H", 1, 1},
      {"\x1b[7H", 7, 1},
      {"\x1b[99;99H", 24, 80},
      {"\x1b[5;10H\x1b[2A", 3, 10},
      {"\x1b[5;10H\x1b[A", 4, 10},
      {"\x1b[5;10H\x1b[9A", 1, 10},
      {"\x1b[5;10H\x1b[3B", 8, 10},
      {"\x1b[5;10H\x1b[40B", 24, 10},
      {"\x1b[5;10H\x1b[5C", 5, 15},
      {"\x1b[5;10H\x1b[99C", 5, 80},
      {"\x1b[5;10H\x1b[4D", 5, 6},
      {"\x1b[5;10H\x1b[20D", 5, 1},
      {"\x1b[5;10H\x1b[s\x1b[20;30H\x1b[u", 5, 10},
      {"\x1b[5;10H\x1b" "7\x1b[20;30H\x1b" "8", 5, 10},
  };
  for (const Case& c : cases) {
    Screen s = fed(c.seq);
    EXPECT_EQ(s.cursor_row(), c.row) << &c.seq[1];
    EXPECT_EQ(s.cursor_col(), c.col) << &c.seq[1];
  }
}

TEST(ScreenCursor, RestoringThePosition) {
  // ESC[u restores the position only (ANSI.SYS); ESC 8 the colours too (VT).
  EXPECT_EQ(fed("\x1b[32m\x1b[s\x1b[31m\x1b[ux").cell(1, 1).fg, 4);
  // Green is saved and red set in between; getting green, 2, back shows that this pair restores
  // colours as well.
  EXPECT_EQ(fed("\x1b[32m\x1b" "7\x1b[31m\x1b" "8x").cell(1, 1).fg, 2);
  // ESC c clears the text, homes the cursor and drops the red, so x stands alone in column 1 in
  // grey.
  Screen reset = fed("abc\x1b[31m\x1b" "cx");
  EXPECT_EQ(reset.row_text(1), "x");
  EXPECT_EQ(reset.cell(1, 1).fg, 7);
}

TEST(ScreenSequences, SplitAcrossFeeds) {
  Screen s;
  // Cut after ESC, after the bracket and inside a number, as reads from a terminal may split the
  // stream anywhere.
  for (const char* part : {"\x1b", "[", "3", "1;4", "4", "m", "x", "\x1b[", "2;", "5H", "y"})
    s.feed(part);
  EXPECT_EQ(s.cell(1, 1).ch, U'x');
  EXPECT_EQ(s.cell(1, 1).fg, 4);
  EXPECT_EQ(s.cell(1, 1).bg, 1);
  EXPECT_EQ(s.cell(2, 5).ch, U'y');

  Screen u;
  // The three bytes of one character arrive in two calls; the first two must be held until the
  // last comes.
  u.feed_utf8("\xe2\x98");
  u.feed_utf8("\xba!");
  EXPECT_EQ(u.row_text(1), "☺!");
}

TEST(ScreenSequences, OddSequencesDoNotSwallowText) {
  struct Case {
    std::string bytes;
    std::string row1;
  };
  // What is checked is how much text survives: a picture byte that breaks a sequence is itself
  // shown, while the numbers collected before it are dropped.
  const std::vector<Case> cases = {
      {"\x1b[?25lA", "A"},                       // private modes pass to libvterm
      {"\x1b[=7hA", "A"},
      {"\x1b[3\x84" "A", "äA"},                  // a picture ends a broken sequence
      {"\x1b\x84" "A", "äA"},
      {"\x1b[3\x1b[32mA", "A"},                  // a new ESC starts over
      {"\x1b]0;title\aA", "0;titleA"},            // no OSC strings on a BBS terminal
      {"\x1b[" + std::string(100, '1') + "mA", "A"},  // too long: dropped
      {"\x1b[1\r\nmA", ""},                      // a control acts inside a sequence
  };
  for (const Case& c : cases) {
    Screen s = fed(c.bytes);
    EXPECT_EQ(s.row_text(1), c.row1) << c.bytes.substr(1);
  }
  // CR LF moves to row 2 in the middle of the sequence, and the final m still completes it: bold
  // turns grey 7 into 15.
  Screen inside = fed("\x1b[1\r\nmA");
  EXPECT_EQ(inside.row_text(2), "A");
  EXPECT_EQ(inside.cell(2, 1).fg, 15);
}

TEST(ScreenUtf8, TextIsUnicodeAndControlsAct) {
  Screen s;
  s.feed_utf8("\x1b[1;31m\xe2\x98\xba caf\xc3\xa9 \xe2\x96\x88\x1b[0m\r\nplain\tx");
  EXPECT_EQ(s.row_text(1), "☺ café █");
  EXPECT_EQ(s.cell(1, 1).ch, U'☺');
  EXPECT_EQ(s.cell(1, 1).fg, 12);
  EXPECT_EQ(s.cell(1, 8).ch, U'█');
  EXPECT_EQ(s.row_text(2), "plain   x");
  EXPECT_EQ(s.cell(2, 1).fg, 7);
  s.feed_utf8("\x1b]0;a window title\x07" "after");  // a console's title is no text
  // Had the sequence survived CAN, 1;33 would make the text bright yellow. Instead "3m!" appears
  // as plain text, and the ! in column 17 is still grey, 7.
  s.feed_utf8("\x1b[1;3\x18" "3m!");                   // CAN ends a sequence
  EXPECT_EQ(s.row_text(2), "plain   xafter3m!");
  EXPECT_EQ(s.cell(2, 17).fg, 7);
  // The same bytes fed as code page 437 are pictures.
  EXPECT_EQ(fed("\xc3\xa9").row_text(1), "├⌐");
}

TEST(ScreenReading, TextContainsAndDump) {
  Screen s = fed("hello world   \x1b[2;5H\xdb\xdb\x1b[24;1Hlast");
  EXPECT_EQ(s.row_text(1), "hello world");
  EXPECT_EQ(s.row_text(2), "    ██");
  EXPECT_TRUE(s.text().starts_with("hello world\n    ██\n")) << s.text();
  EXPECT_TRUE(s.contains("world"));
  EXPECT_TRUE(s.contains("world "));     // blanks after the text count
  EXPECT_TRUE(s.contains("██"));
  // "hello world" takes 11 of 80 columns, so 69 blanks come before the line break, and the search
  // runs on into row 2.
  EXPECT_TRUE(s.contains("world" + std::string(69, ' ') + "\n    ██"));
  EXPECT_FALSE(s.contains("hello  world"));
  EXPECT_FALSE(s.contains("\xdb"));     // texts are UTF-8, not code page bytes

  const std::string dump = s.dump();
  // Four letters from column 1 leave the cursor in column 5.
  EXPECT_NE(dump.find("cursor at row 24 col 5"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\n 1|hello world\n 2|    ██\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\n24|last\n"), std::string::npos) << dump;

  Screen colours = fed("\x1b[2;3H\x1b[1;33;44mab\x1b[5mc\x1b[0m");
  // Columns 3 and 4 are yellow on blue, 0x1e; blink adds 0x80 in column 5, giving 9e; column 6 is
  // back to 07. Unchanged columns are left out.
  EXPECT_TRUE(colours.dump_colours().starts_with(" 1| 1:07\n 2| 1:07 3:1e 5:9e 6:07\n 3| 1:07\n"))
      << colours.dump_colours();
}

TEST(ScreenReplies, QueriesAreAnsweredOnce) {
  // The cursor is moved away from home first, so a fixed answer of 1;1 would fail.
  Screen s = fed("\x1b[5;7H\x1b[6n");
  EXPECT_EQ(s.take_replies(), "\x1b[5;7R");
  EXPECT_EQ(s.take_replies(), "");
}

}  // namespace
}  // namespace harness
