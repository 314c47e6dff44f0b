// The shadow screen: 80 x 25 cells of character and attribute plus the
// cursor, the one truth of what the caller and the sysop see. Rows 1-24 are
// the caller's screen (text scrolls within them); row 25 is the local status
// line, which the remote line never shows. Operations change the shadow;
// encoders compare it with what a terminal is known to show.
//
// The cursor wraps the way VT-style terminals do: writing column 80 leaves
// the cursor there with a pending wrap, and only the next character moves
// it to the next row (scrolling at row 24), so a full 80 x 24 screen can be
// drawn without scrolling it.
#pragma once

#include <cstdint>
#include <string_view>

namespace od {

constexpr int kCols = 80;
constexpr int kRows = 25;        // with the status line
constexpr int kCallerRows = 24;  // the caller's screen

struct Cell {
  unsigned char ch = ' ';
  unsigned char attr = 7;
  bool operator==(const Cell&) const = default;
};

// Two cells look the same: the same glyph and attribute, or both blank
// with the same background and blink (a blank's foreground is invisible).
bool looks_same(Cell a, Cell b);
bool is_blank(unsigned char ch);

class Shadow {
 public:
  Shadow();

  Cell cell(int row, int col) const { return cells_[row - 1][col - 1]; }
  int row() const { return row_; }
  int col() const { return col_; }
  bool pending_wrap() const { return pending_wrap_; }
  int attr() const { return attr_; }

  void set_attr(int attr) { attr_ = attr & 0xFF; }
  void move(int row, int col);  // clamped to the caller's screen
  // Puts the glyph at the cursor and advances (wrapping, scrolling).
  void put_glyph(unsigned char ch);
  // Text with the teletype controls BEL, BS, TAB, LF, CR; every other byte
  // is a glyph.
  void write(std::string_view text);
  void control(unsigned char c);
  void clear();      // rows 1-24 blank in the current attribute, cursor home
  void clear_eol();  // cursor column to 80, cursor stays
  // Moves the rectangle's rows up by distance (down when negative); the rows
  // freed are blanked in the fill attribute unless keep is set.
  void scroll(int left, int top, int right, int bottom, int distance, int fill, bool keep = false);
  void set_cell(int row, int col, Cell c);
  // Takes another shadow's cells, cursor and attribute (a saved screen
  // coming back); the change counters stay this shadow's own.
  void copy_screen(const Shadow& from);
  // The status line's row, written only by the kit.
  void set_status(std::string_view text, int attr);

  // What encoders need to send a change cheaply: counters of whole-screen
  // clears and scrolls (each with the attribute it filled with), and the
  // rows changed since a mark.
  std::uint64_t clears() const { return clears_; }
  int clear_attr() const { return clear_attr_; }
  std::uint64_t scrolls() const { return scrolls_; }
  int scroll_attr() const { return scroll_attr_; }
  std::uint64_t generation() const { return generation_; }
  std::uint64_t row_generation(int row) const { return row_gen_[row - 1]; }

 private:
  void touch(int row);
  void line_feed();
  Cell cells_[kRows][kCols];
  int row_ = 1, col_ = 1;
  bool pending_wrap_ = false;
  int attr_ = 7;
  std::uint64_t clears_ = 0, scrolls_ = 0, generation_ = 0;
  int clear_attr_ = 7, scroll_attr_ = 7;
  std::uint64_t row_gen_[kRows] = {};
};

}  // namespace od
