/*
 * Applies text, cursor moves, clears and scrolls to one grid of cells, and records which rows
 * changed. Text enters through write, which sends the teletype controls to control and the rest to
 * put_glyph; both may end in line_feed and so in scroll. Every change to a cell stamps its row
 * with a new generation number, so a reader can skip rows older than its mark. The cursor and
 * scrolling stay within rows 1-24, so text cannot reach the status row.
 */
#include "platform/door/shadow.h"

#include <algorithm>

namespace od {

bool is_blank(unsigned char ch) { return ch == ' ' || ch == 0 || ch == 255; }

// Masking with 0xF0 drops the foreground: blanks with attributes 0x07 and 0x0F match, 0x07 and
// 0x17 do not.
bool looks_same(Cell a, Cell b) {
  if (a == b) return true;
  if (is_blank(a.ch) && is_blank(b.ch)) return (a.attr & 0xF0) == (b.attr & 0xF0);
  return false;
}

Shadow::Shadow() {
  for (auto& r : cells_)
    for (auto& c : r) c = Cell{};
}

void Shadow::touch(int row) { row_gen_[row - 1] = ++generation_; }

void Shadow::move(int row, int col) {
  row_ = std::clamp(row, 1, kCallerRows);
  col_ = std::clamp(col, 1, kCols);
  pending_wrap_ = false;
}

void Shadow::set_cell(int row, int col, Cell c) {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return;
  // An equal cell leaves the row's generation alone, so redrawing the same text marks nothing as
  // changed.
  if (cells_[row - 1][col - 1] == c) return;
  cells_[row - 1][col - 1] = c;
  touch(row);
}

void Shadow::line_feed() {
  if (row_ < kCallerRows) {
    ++row_;
    return;
  }
  scroll(1, 1, kCols, kCallerRows, 1, attr_);
}

void Shadow::put_glyph(unsigned char ch) {
  // The wrap put off by the last glyph in column 80 happens here, before the new glyph is placed.
  if (pending_wrap_) {
    pending_wrap_ = false;
    col_ = 1;
    line_feed();
  }
  set_cell(row_, col_, Cell{ch, static_cast<unsigned char>(attr_)});
  if (col_ < kCols)
    ++col_;
  else
    pending_wrap_ = true;
}

void Shadow::control(unsigned char c) {
  switch (c) {
    case '\r':
      col_ = 1;
      pending_wrap_ = false;
      break;
    case '\n':
      pending_wrap_ = false;
      line_feed();
      break;
    case '\b':
      // With a wrap pending the cursor still stands on the glyph in column 80, so cancelling the
      // wrap is the whole step back.
      if (pending_wrap_)
        pending_wrap_ = false;
      else if (col_ > 1)
        --col_;
      break;
    case '\t': {
      // Stops are columns 9, 17 and so on: from column 3, (2 / 8 + 1) * 8 + 1 = 9. From 73 the sum
      // is 81, capped at 80, so a tab never wraps.
      int next = std::min(kCols, ((col_ - 1) / 8 + 1) * 8 + 1);
      while (col_ < next) put_glyph(' ');
      break;
    }
    default:  // BEL and the rest change nothing on the screen
      break;
  }
}

void Shadow::write(std::string_view text) {
  for (unsigned char c : text) {
    if (c == '\r' || c == '\n' || c == '\b' || c == '\t' || c == 7)
      control(c);
    else
      put_glyph(c);
  }
}

void Shadow::clear() {
  Cell blank{' ', static_cast<unsigned char>(attr_)};
  for (int r = 1; r <= kCallerRows; ++r) {
    for (int c = 1; c <= kCols; ++c) cells_[r - 1][c - 1] = blank;
    touch(r);
  }
  ++clears_;
  clear_attr_ = attr_;
  move(1, 1);
}

void Shadow::clear_eol() {
  Cell blank{' ', static_cast<unsigned char>(attr_)};
  for (int c = col_; c <= kCols; ++c) set_cell(row_, c, blank);
}

void Shadow::scroll(int left, int top, int right, int bottom, int distance, int fill, bool keep) {
  left = std::clamp(left, 1, kCols);
  right = std::clamp(right, 1, kCols);
  top = std::clamp(top, 1, kCallerRows);
  bottom = std::clamp(bottom, 1, kCallerRows);
  if (left > right || top > bottom || distance == 0) return;
  int height = bottom - top + 1;
  Cell blank{' ', static_cast<unsigned char>(fill)};
  auto copy_row = [&](int to, int from) {
    for (int c = left; c <= right; ++c) cells_[to - 1][c - 1] = cells_[from - 1][c - 1];
    touch(to);
  };
  auto blank_row = [&](int r) {
    if (keep) return;
    for (int c = left; c <= right; ++c) cells_[r - 1][c - 1] = blank;
    touch(r);
  };
  if (distance > 0) {
    int d = std::min(distance, height);
    // Only an upward scroll of the whole caller's screen with blanked rows is counted; others show
    // only as touched rows.
    if (left == 1 && right == kCols && top == 1 && bottom == kCallerRows && !keep) {
      scrolls_ += d;
      scroll_attr_ = fill;
    }
    // Copying runs towards the source rows, so each is read before it is overwritten; the downward
    // case therefore starts at the bottom.
    for (int r = top; r + d <= bottom; ++r) copy_row(r, r + d);
    for (int r = bottom - d + 1; r <= bottom; ++r) blank_row(r);
  } else {
    int d = std::min(-distance, height);
    for (int r = bottom; r - d >= top; --r) copy_row(r, r - d);
    for (int r = top; r < top + d; ++r) blank_row(r);
  }
}

void Shadow::copy_screen(const Shadow& from) {
  for (int r = 1; r <= kCallerRows; ++r)
    for (int c = 1; c <= kCols; ++c) set_cell(r, c, from.cell(r, c));
  row_ = from.row_;
  col_ = from.col_;
  pending_wrap_ = from.pending_wrap_;
  attr_ = from.attr_;
}

void Shadow::set_status(std::string_view text, int attr) {
  for (int c = 1; c <= kCols; ++c) {
    unsigned char ch = c <= static_cast<int>(text.size()) ? static_cast<unsigned char>(text[c - 1]) : ' ';
    set_cell(kRows, c, Cell{ch, static_cast<unsigned char>(attr)});
  }
}

}  // namespace od
