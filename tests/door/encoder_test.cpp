#include "platform/door/encoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/door/emu_parser.h"
#include "tests/harness/screen.h"

namespace {

using od::Cell;
using od::Emulation;
using od::Encoder;
using od::EncoderOptions;
using od::Shadow;

struct Terminal {
  Emulation emulation;
  bool utf8;
  const char* name;
};

// A terminal that decodes what the encoder sends, as a caller's would.
class Remote {
 public:
  explicit Remote(Terminal t) : t_(t), encoder_(EncoderOptions{t.emulation, t.utf8, od::kCallerRows, false}) {}
  void send(const Shadow& s) {
    std::string out;
    encoder_.update(s, out);
    bytes_ += out.size();
    last_ = out;
    feed(out);
  }
  // Bytes that reach the terminal from elsewhere (line noise).
  void garble(const std::string& bytes) { feed(bytes); }
  void repaint() { encoder_.repaint(); }
  // Line feeds sent without a carriage return right before them.
  int bare_line_feeds() const { return bare_lf_; }
  // Every cell of the caller's screen as the shadow has it; "" when equal.
  std::string differences(const Shadow& s) const {
    std::string diff;
    for (int r = 1; r <= od::kCallerRows; ++r)
      for (int c = 1; c <= od::kCols; ++c) {
        Cell want = s.cell(r, c);
        harness::Cell got = screen_.cell(r, c);
        char32_t glyph = od::is_blank(want.ch) ? U' ' : harness::cp437_to_unicode(want.ch);
        bool same_glyph = got.ch == glyph || (od::is_blank(want.ch) && got.ch == U' ');
        bool same_attr = od::is_blank(want.ch) ? (got.attribute() & 0xF0) == (want.attr & 0xF0)
                                               : got.attribute() == want.attr;
        if (!same_glyph || !same_attr) {
          diff += "(" + std::to_string(r) + "," + std::to_string(c) + ") want " + std::to_string(want.ch) + "/" +
                  std::to_string(want.attr) + " got " + std::to_string(got.ch) + "/" +
                  std::to_string(got.attribute()) + "\n";
          if (diff.size() > 2000) return diff;
        }
      }
    if (!s.pending_wrap() && (screen_.cursor_row() != s.row() || screen_.cursor_col() != s.col()))
      diff += "cursor at " + std::to_string(screen_.cursor_row()) + "," + std::to_string(screen_.cursor_col()) +
              ", shadow " + std::to_string(s.row()) + "," + std::to_string(s.col()) + "\n";
    return diff;
  }
  size_t bytes() const { return bytes_; }
  const std::string& last() const { return last_; }
  const harness::Screen& screen() const { return screen_; }

 private:
  void feed(const std::string& out) {
    for (size_t i = 0; i < out.size(); ++i)
      if (out[i] == '\n' && (i == 0 ? last_byte_ != '\r' : out[i - 1] != '\r')) ++bare_lf_;
    if (!out.empty()) last_byte_ = out.back();
    if (t_.utf8)
      screen_.feed_utf8(out);
    else if (t_.emulation == Emulation::avatar)
      screen_.feed_avatar(out);
    else
      screen_.feed(out);
  }
  Terminal t_;
  Encoder encoder_;
  harness::Screen screen_;
  size_t bytes_ = 0;
  std::string last_;
  int bare_lf_ = 0;
  char last_byte_ = 0;
};

const Terminal kTerminals[] = {
    {Emulation::ansi, false, "ANSI"},
    {Emulation::avatar, false, "AVATAR"},
    {Emulation::ansi, true, "ANSI UTF-8"},
};

// Glyphs a caller's terminal shows as they are (bytes a terminal would
// obey as controls are not among them).
unsigned char glyph(unsigned n) {
  // 0x16 and 0x19 begin AVATAR codes, so for that terminal the encoder cannot send these glyphs as
  // bare bytes.
  static const unsigned char kGlyphs[] = {'A', 'z', '0', '#', ' ', 1, 2, 3, 4, 0x0C, 0x16, 0x19, 0xB0, 0xB1,
                                          0xDB, 0xC4, 0xB3, 0xDA, 0xF7, 0xFE, 0x80, 0xE1, 0x18, 0x1E};
  return kGlyphs[n % sizeof kGlyphs];
}

TEST(Encoder, CallerScreenFollowsTheShadowThroughEveryKindOfChange) {
  for (const Terminal& t : kTerminals) {
    Shadow s;
    Remote remote(t);
    unsigned seed = 12345;
    auto rnd = [&seed](unsigned n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % n;
    };
    for (int step = 0; step < 400; ++step) {
      unsigned op = rnd(12);
      int attr = static_cast<int>(rnd(256));
      switch (op) {
        case 0: case 1: case 2: case 3: {  // text somewhere
          s.set_attr(attr);
          s.move(1 + static_cast<int>(rnd(24)), 1 + static_cast<int>(rnd(80)));
          int n = 1 + static_cast<int>(rnd(30));
          for (int i = 0; i < n; ++i) s.put_glyph(glyph(rnd(1000)));
          break;
        }
        case 4:  // a line feed, perhaps scrolling the screen
          s.set_attr(attr & 0x7F);
          s.move(20 + static_cast<int>(rnd(5)), 1 + static_cast<int>(rnd(80)));
          s.write("line\r\n\r\n");
          break;
        case 5:
          s.set_attr(attr);
          s.clear_eol();
          break;
        case 6:
          if (rnd(4) == 0) {
            s.set_attr(attr);
            s.clear();
          }
          break;
        case 7: {
          int top = 1 + static_cast<int>(rnd(12));
          s.scroll(1 + static_cast<int>(rnd(10)), top, 70 + static_cast<int>(rnd(11)), top + 5,
                   static_cast<int>(rnd(5)) - 2, attr);
          break;
        }
        case 8:  // the last column, then what wraps
          s.set_attr(attr);
          s.move(1 + static_cast<int>(rnd(24)), 79);
          s.write("ab");
          if (rnd(2)) s.put_glyph('c');
          break;
        case 9:
          s.move(1 + static_cast<int>(rnd(24)), 1 + static_cast<int>(rnd(80)));
          s.write("\tx\by\bz");
          break;
        case 10: {  // a run of one glyph (AVATAR repeats it)
          s.set_attr(attr);
          s.move(1 + static_cast<int>(rnd(24)), 1 + static_cast<int>(rnd(40)));
          for (int i = 0; i < 20; ++i) s.put_glyph(0xC4);
          break;
        }
        default:
          s.move(1 + static_cast<int>(rnd(24)), 1 + static_cast<int>(rnd(80)));
          break;
      }
      remote.send(s);
      std::string diff = remote.differences(s);
      ASSERT_EQ(diff, "") << t.name << " after step " << step << " (op " << op << ")\n" << remote.screen().dump();
    }
    // Every move down was a cursor code or CR LF, so a bridge that turns
    // line feeds into CR LF changes nothing. (AVATAR's commands carry
    // rows, columns and colours as bytes, 10 among them.)
    if (t.emulation == Emulation::ansi) {
      EXPECT_EQ(remote.bare_line_feeds(), 0) << t.name;
    }
  }
}

// Draws `text` rows (one string a row, from row `top`) in `attr`.
void fill_rows(Shadow& s, int top, const std::vector<std::string>& rows, int attr) {
  s.set_attr(attr);
  for (size_t i = 0; i < rows.size(); ++i) {
    s.move(top + static_cast<int>(i), 1);
    s.write(rows[i]);
  }
}

TEST(Encoder, AScreenReplacingMostOfAnotherStartsFromAClear) {
  std::vector<std::string> full(24, std::string(79, 'o')), other;
  for (int r = 0; r < 10; ++r) other.push_back("  line " + std::to_string(r) + " of a new page");
  for (const Terminal& t : kTerminals) {
    Shadow s;
    Remote remote(t);
    fill_rows(s, 1, full, 0x1F);
    remote.send(s);
    // The new page on blank ground, drawn over the old one cell by cell
    // (no clear in the shadow): the terminal is cleared first.
    s.set_attr(0x07);
    for (int r = 1; r <= 24; ++r) {
      s.move(r, 1);
      s.clear_eol();
    }
    fill_rows(s, 3, other, 0x0E);
    remote.send(s);
    EXPECT_EQ(remote.differences(s), "") << t.name;
    // The same page drawn on a terminal already clear costs the clear less.
    Shadow fresh;
    Remote clean(t);
    fresh.set_attr(0x07);
    fresh.clear();
    clean.send(fresh);
    fill_rows(fresh, 3, other, 0x0E);
    fresh.move(s.row(), s.col());
    clean.send(fresh);
    EXPECT_LE(remote.last().size(), clean.last().size() + 12) << t.name << ": " << remote.last().size() << " bytes";
  }
}

TEST(Encoder, BlanksInsideAFrameAreErasedThenTheFrameRedrawn) {
  // A row of a listing inside a frame, then the same row empty (the last
  // page of a list is shorter than the one before).
  struct Case {
    Terminal terminal;
    size_t at_most;  // the cells written one by one took over 40 bytes
  } cases[] = {{kTerminals[0], 36}, {kTerminals[1], 16}, {kTerminals[2], 38}};
  for (const Case& c : cases) {
    Shadow s;
    Remote remote(c.terminal);
    fill_rows(s, 5, {"   \xB3"}, 0x1B);
    fill_rows(s, 5, {"    0  M Ranked24             4            24000         0/  0        0"}, 0x0F);
    s.set_attr(0x1B);
    s.move(5, 76);
    s.write("\xB3");
    s.move(22, 1);
    remote.send(s);
    ASSERT_EQ(remote.differences(s), "") << c.terminal.name;
    s.set_attr(0x0F);
    s.move(5, 5);
    for (int col = 5; col < 76; ++col) s.put_glyph(' ');
    s.move(22, 1);
    remote.send(s);
    EXPECT_EQ(remote.differences(s), "") << c.terminal.name;
    EXPECT_LE(remote.last().size(), c.at_most) << c.terminal.name << testing::PrintToString(remote.last());
  }
}

TEST(Encoder, ARepaintRestoresAGarbledScreen) {
  const std::string noise = "\x1b[2J\x1b[5;5H\x1b[1;31mgarbage\x1b[12;40Hmore \x1b[44m noise\x1b[0m\r\n~~~";
  for (const Terminal& t : kTerminals) {
    Shadow s;
    Remote remote(t);
    fill_rows(s, 1, {"The map", "", "  a row of the map", std::string(80, '#')}, 0x0A);
    fill_rows(s, 22, {"> "}, 0x07);
    remote.send(s);
    ASSERT_EQ(remote.differences(s), "") << t.name;
    remote.garble(noise);
    ASSERT_NE(remote.differences(s), "") << t.name << ": the noise changed nothing";
    // Without a repaint the encoder sends nothing: it takes the terminal to
    // show the shadow.
    remote.send(s);
    EXPECT_EQ(remote.last(), "") << t.name;
    remote.repaint();
    remote.send(s);
    EXPECT_EQ(remote.differences(s), "") << t.name;
  }
}

TEST(Encoder, NothingChangedSendsNothing) {
  for (const Terminal& t : kTerminals) {
    Shadow s;
    Remote remote(t);
    s.write("some text");
    remote.send(s);
    remote.send(s);
    EXPECT_EQ(remote.last(), "") << t.name;
    s.move(1, 1);
    s.write("some");  // the same text again
    // "some text" is nine letters, so column 10 is where the caller's cursor already stands; left
    // at column 5, it would cost a move.
    s.move(1, 10);
    remote.send(s);
    EXPECT_EQ(remote.last(), "") << t.name;
  }
}

TEST(Encoder, OneStepWithAnAttributeChangeIsMinimal) {
  struct Case {
    Emulation emulation;
    std::string expect;
  };
  const Case cases[] = {
      // Bright yellow over grey: only what differs is added.
      {Emulation::ansi, "\x1b[1;33mX"},
      {Emulation::avatar, std::string("\x16\x01\x0eX")},
  };
  for (const Case& c : cases) {
    Shadow s;
    Encoder e(EncoderOptions{c.emulation, false, od::kCallerRows, false});
    std::string out;
    s.move(10, 9);
    s.write("-");
    e.update(s, out);
    out.clear();
    // 0x0E is bright (8) plus yellow (6), which ANSI numbers 33. The black background stays, so no
    // reset or background code is due. The "-" left the cursor in column 10, where X goes, so no
    // move is due either.
    s.set_attr(0x0E);
    s.write("X");
    e.update(s, out);
    EXPECT_EQ(out, c.expect);
    // The same attribute again is not sent again.
    out.clear();
    s.write("Y");
    e.update(s, out);
    EXPECT_EQ(out, "Y");
  }
}

TEST(Encoder, CursorTakesTheShortestWay) {
  struct Case {
    int from_row, from_col, to_row, to_col;
    std::string ansi;
  };
  const Case cases[] = {
      {5, 10, 5, 20, "\x1b[10C"},
      {5, 10, 5, 8, "\b\b"},
      {5, 10, 6, 10, "\x1b[B"},  // a line feed only right after a carriage return
      {5, 1, 6, 1, "\r\n"},
      {15, 1, 17, 1, "\x1b[2B"},  // no shorter than CR LF CR LF
      {15, 3, 16, 3, "\x1b[B"},
      {5, 10, 6, 1, "\r\n"},
      {5, 10, 5, 1, "\r"},
      {5, 10, 1, 1, "\x1b[H"},
      {5, 10, 4, 10, "\x1b[A"},
      {20, 70, 3, 2, "\x1b[3;2H"},
  };
  for (const Case& c : cases) {
    Shadow s;
    Encoder e;
    std::string out;
    s.move(c.from_row, c.from_col);
    e.update(s, out);
    out.clear();
    s.move(c.to_row, c.to_col);
    e.update(s, out);
    EXPECT_EQ(out, c.ansi) << c.to_row << "," << c.to_col;
  }
}

TEST(Encoder, ClearsAndScrollsAreSentAsOne) {
  for (const Terminal& t : kTerminals) {
    Shadow s;
    Remote remote(t);
    for (int r = 1; r <= 24; ++r) {
      s.move(r, 1);
      // Each row is its upper neighbour shifted by one letter, so a scroll changes every cell that
      // moves. Sent cell by cell, that would be 23 rows of 80, or 1840 glyphs, far over the limit
      // below.
      for (int c = 0; c < 80; ++c) s.put_glyph(static_cast<unsigned char>('a' + (r + c) % 26));
    }
    remote.send(s);
    s.move(24, 1);
    s.write("\n");
    remote.send(s);
    EXPECT_LT(remote.last().size(), 200u) << t.name << ": a scroll is not a repaint";
    EXPECT_EQ(remote.differences(s), "") << t.name;
    s.clear();
    remote.send(s);
    EXPECT_LT(remote.last().size(), 10u) << t.name;
    EXPECT_EQ(remote.differences(s), "") << t.name;
  }
}

TEST(Encoder, ClearToTheLineEndReplacesManyBlanks) {
  Shadow s;
  Encoder e;
  std::string out;
  s.move(3, 1);
  for (int i = 0; i < 70; ++i) s.put_glyph('x');
  e.update(s, out);
  out.clear();
  s.move(3, 5);
  // Columns 5 to 70 turn blank: 66 spaces and a way back, against three bytes for ESC[K.
  s.clear_eol();
  e.update(s, out);
  EXPECT_EQ(out, "\x1b[66D\x1b[K");  // back from column 71, shorter than a position
}

TEST(EmuParser, AnsiCodesMoveAndColourTheShadow) {
  Shadow s;
  od::EmuParser p;
  // Bright red is 8 + 4 = 12. R leaves the cursor in column 11, and five to the right (the leading
  // zero is accepted) puts x in column 16. ESC[K then fills columns 17 to 80 with the current
  // attribute, grey on blue, 0x17.
  p.feed("\x1b[2J\x1b[5;10H\x1b[1;31mR\x1b[0m\x1b[05Cx\x1b[44m\x1b[K", s);
  EXPECT_EQ(s.cell(5, 10), (Cell{'R', 12}));
  EXPECT_EQ(s.cell(5, 16), (Cell{'x', 7}));
  EXPECT_EQ(s.cell(5, 17), (Cell{' ', 0x17}));
  EXPECT_EQ(s.cell(5, 80), (Cell{' ', 0x17}));
  // A sequence split between two feeds.
  p.feed("\x1b[1", s);
  // The split falls inside a number, so the parser must keep the digit 1 between calls to reach
  // row 10.
  p.feed("0;1H!", s);
  EXPECT_EQ(s.cell(10, 1).ch, '!');
}

TEST(EmuParser, AvatarCodesActOnlyForAvatar) {
  Shadow s;
  od::EmuParser avatar(true), ansi(false);
  // Moves to row 2, column 3, writes A, repeats '-' five times over columns 4 to 8, then sets 0x1E
  // for B. The literal is broken before A and B because both are hex digits and would join the
  // escape ahead of them.
  avatar.feed("\x16\x08\x02\x03" "A\x19-\x05\x16\x01\x1e" "B", s);
  EXPECT_EQ(s.cell(2, 3).ch, 'A');
  for (int c = 4; c <= 8; ++c) EXPECT_EQ(s.cell(2, c).ch, '-');
  EXPECT_EQ(s.cell(2, 9), (Cell{'B', 0x1E}));
  Shadow t;
  ansi.feed("\x19", t);
  EXPECT_EQ(t.cell(1, 1).ch, 0x19);
}

}  // namespace
