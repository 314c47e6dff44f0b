// Turns the shadow screen into the fewest bytes for one terminal. The
// encoder keeps a model of what the terminal shows (cells, cursor, the
// attribute in force) and sends only the cells that look different (a
// blank's foreground does not show), with the cheapest cursor motion and no
// attribute the terminal already has. A whole-screen clear or scroll of the
// shadow is sent as one code when that and the rest diffed is shorter than
// the difference alone; a long difference is also weighed against a clear of
// the screen and the cells that stand on the blanks. No line feed goes out
// but right after a carriage return.
//
// After a glyph in column 80 the cursor is taken as unknown, because BBS
// terminals wrap at once and VT-style ones wait; the next move is absolute.
#pragma once

#include <cstdint>
#include <string>

#include "platform/door/emulation.h"
#include "platform/door/shadow.h"

namespace od {

struct EncoderOptions {
  Emulation emulation = Emulation::ansi;
  bool utf8 = false;
  int rows = kCallerRows;       // rows sent: 24, or 25 with the status line
  // The local console has a scroll region of rows 1-24 set, so a line feed
  // at row 24 scrolls the caller's screen only. Remote terminals may have 24
  // or 25 rows: a scroll is sent as a line feed from row 25, which lands on
  // the last row of either.
  bool region_scroll = false;
};

class Encoder {
 public:
  explicit Encoder(EncoderOptions options = {});

  // Appends what makes the terminal show the shadow.
  void update(const Shadow& shadow, std::string& out);
  // The terminal has been sent bytes the kit did not encode (a file sent
  // unchanged) that left it showing the shadow; cursor and attribute unknown.
  void assume(const Shadow& shadow);
  // The terminal's contents are unknown: everything is sent again.
  void forget();
  // The next update sends the whole screen from a clear of it, whatever the
  // terminal was taken to show (a caller's screen garbled by line noise).
  void repaint();
  void set_rows(int rows) { options_.rows = rows; }
  const EncoderOptions& options() const { return options_; }
  Cell model(int row, int col) const { return model_[row - 1][col - 1]; }
  // Where the terminal's cursor stands and which attribute is in force, as
  // far as the encoder knows them.
  bool cursor_known() const { return cursor_known_; }
  int cursor_row() const { return row_; }
  int cursor_col() const { return col_; }
  bool attr_known() const { return attr_known_; }
  int attr() const { return attr_; }

 private:
  const Codes& codes() const;
  void move_to(std::string& out, int row, int col);
  void set_attr(std::string& out, int attr);
  bool fits(Cell c, int attr) const;
  void put(std::string& out, int row, int col, Cell c);
  void send_row(std::string& out, const Shadow& shadow, int row);
  void send_cells(std::string& out, const Shadow& shadow, int row);
  // One row of the model with the cursor and attribute, to try a way of
  // sending the row and go back.
  struct RowState {
    Cell cells[kCols];
    bool cursor_known, attr_known;
    int row, col, attr;
  };
  RowState save_row(int row) const;
  void restore_row(int row, const RowState& state);
  void send_clear(std::string& out, int attr);
  int clear_attr_for(const Shadow& shadow) const;
  int cells_after_clear(const Shadow& shadow, int attr) const;
  void send_scroll(std::string& out, const Shadow& shadow, int n);
  void send_changes(std::string& out, const Shadow& shadow, bool all);
  int glyph_cost(unsigned char ch) const;
  std::string motion(int row, int col) const;

  EncoderOptions options_;
  Cell model_[kRows][kCols];
  bool cursor_known_ = false;
  int row_ = 1, col_ = 1;
  bool attr_known_ = false;
  int attr_ = 7;
  bool all_dirty_ = true;
  bool repaint_ = false;
  std::uint64_t clears_seen_ = 0, scrolls_seen_ = 0, generation_seen_ = 0;
};

}  // namespace od
