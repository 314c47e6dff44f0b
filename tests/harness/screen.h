// What a caller's ANSI-BBS terminal shows: an 80 x 24 screen decoded with
// libvterm from the bytes a program sent. Bytes outside escape sequences are
// code page 437 (0x01 is ☺, 0xDB is █); only BEL, BS, TAB, LF, CR and ESC act
// as controls. Each cell gives its character and its PC colours.
//
// Where a BBS terminal and libvterm's VT emulation differ, the BBS terminal
// wins (see decoder.h): bold is the bright bit of the foreground, ESC[2J also
// homes the cursor, ESC[s / ESC[u save and restore the position. LF moves down
// without a carriage return; writing in the last column wraps when the next
// character comes. Cleared cells (ESC[2J, ESC[K) take the colours of the
// moment but not blink, which only shows on a glyph anyway.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace harness {

struct Cell {
  char32_t ch = U' ';  // Unicode of the glyph shown
  int fg = 7;          // PC colour 0-15 (bright included)
  int bg = 0;          // PC colour 0-7
  bool blink = false;
  int attribute() const { return fg + 16 * bg + (blink ? 128 : 0); }
};

class Screen {
 public:
  explicit Screen(int rows = 24, int cols = 80);
  ~Screen();
  Screen(Screen&&) noexcept;
  Screen& operator=(Screen&&) noexcept;

  void feed(std::string_view bytes);         // ANSI-BBS, CP437
  void feed_avatar(std::string_view bytes);  // AVATAR/0 (and ANSI), translated first
  void feed_utf8(std::string_view bytes);    // a UTF-8 stream (remote UTF-8, local console)

  int rows() const;
  int cols() const;
  Cell cell(int row, int col) const;      // 1-based
  std::string row_text(int row) const;    // UTF-8, trailing blanks cut
  std::string text() const;               // every row, '\n' between
  bool contains(std::string_view utf8) const;
  int cursor_row() const;                 // 1-based
  int cursor_col() const;
  // The attribute the terminal draws with next (fg + 16 * bg + 128 if blink).
  int pen_attribute() const;
  std::string dump() const;               // rows numbered, for failure messages
  // Each row's attributes (hex, as Cell::attribute) from every column where
  // they change: " 3| 1:07 13:1e", for messages about colours.
  std::string dump_colours() const;
  int bells() const;                      // BEL bytes seen so far

  // What the terminal answered to queries in the stream (ESC[6n, ESC[c), as
  // a caller's terminal would send them back; taken once.
  std::string take_replies();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Code page 437 byte to Unicode and back (0 when the code page lacks it).
char32_t cp437_to_unicode(unsigned char byte);
int unicode_to_cp437(char32_t ch);
std::string cp437_to_utf8(std::string_view bytes);
std::string utf8_to_cp437(std::string_view utf8);

}  // namespace harness
