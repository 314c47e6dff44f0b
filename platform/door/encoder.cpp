#include "platform/door/encoder.h"

#include <algorithm>

namespace od {

Encoder::Encoder(EncoderOptions options) : options_(options) {}

const Codes& Encoder::codes() const {
  return options_.emulation == Emulation::avatar ? avatar_codes() : ansi_codes();
}

void Encoder::forget() {
  for (auto& r : model_)
    for (auto& c : r) c = Cell{0xFE, 0xFF};  // matches nothing a screen shows
  cursor_known_ = false;
  attr_known_ = false;
  all_dirty_ = true;
}

void Encoder::assume(const Shadow& shadow) {
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c) model_[r - 1][c - 1] = shadow.cell(r, c);
  cursor_known_ = false;
  attr_known_ = false;
  clears_seen_ = shadow.clears();
  scrolls_seen_ = shadow.scrolls();
  generation_seen_ = shadow.generation();
  all_dirty_ = false;
}

int Encoder::glyph_cost(unsigned char ch) const {
  if (options_.utf8) {
    std::string s;
    codes().glyph(s, ch, true);
    return static_cast<int>(s.size());
  }
  if (options_.emulation == Emulation::avatar && (ch == 0x0C || ch == 0x16 || ch == 0x19)) return 3;
  return 1;
}

// The cheapest bytes from the known cursor to (row, col).
std::string Encoder::motion(int row, int col) const {
  std::string best;
  codes().position(best, row, col);
  if (!cursor_known_) return best;
  if (row == row_ && col == col_) return {};
  auto horizontal = [&](std::string& s, int from) {
    if (col > from) {
      codes().right(s, col - from);
    } else if (col < from) {
      std::string bs(static_cast<size_t>(from - col), '\b');
      std::string rel;
      codes().left(rel, from - col);
      s += bs.size() <= rel.size() ? bs : rel;
    }
  };
  for (int cr = 0; cr < 2; ++cr) {
    std::string s;
    int from = col_;
    if (cr) {
      s += '\r';
      from = 1;
    }
    if (row > row_) {
      std::string lf(static_cast<size_t>(row - row_), '\n');
      std::string rel;
      codes().down(rel, row - row_);
      s += lf.size() <= rel.size() ? lf : rel;
    } else if (row < row_) {
      codes().up(s, row_ - row);
    }
    horizontal(s, from);
    if (s.size() < best.size()) best = s;
  }
  return best;
}

void Encoder::move_to(std::string& out, int row, int col) {
  out += motion(row, col);
  cursor_known_ = true;
  row_ = row;
  col_ = col;
}

void Encoder::set_attr(std::string& out, int attr) {
  codes().attribute(out, attr_, attr_known_, attr);
  attr_ = attr;
  attr_known_ = true;
}

void Encoder::put(std::string& out, int row, int col, Cell c) {
  if (!cursor_known_ || row_ != row || col_ != col) move_to(out, row, col);
  set_attr(out, c.attr);
  codes().glyph(out, c.ch, options_.utf8);
  model_[row - 1][col - 1] = c;
  if (col < kCols) {
    col_ = col + 1;
  } else {
    cursor_known_ = false;
  }
}

void Encoder::send_row(std::string& out, const Shadow& shadow, int row) {
  auto differs = [&](int c) { return !looks_same(model_[row - 1][c - 1], shadow.cell(row, c)); };
  int first = 0, last = 0;
  for (int c = 1; c <= kCols; ++c)
    if (differs(c)) {
      if (!first) first = c;
      last = c;
    }
  if (!first) return;

  // A trailing run of blanks is cleared to the line's end when that beats
  // writing the blanks that differ in it.
  int eol = kCols + 1;
  Cell tail = shadow.cell(row, kCols);
  if (is_blank(tail.ch)) {
    eol = kCols;
    while (eol > 1 && is_blank(shadow.cell(row, eol - 1).ch) && looks_same(shadow.cell(row, eol - 1), tail)) --eol;
    int blanks = 0;
    for (int c = eol; c <= kCols; ++c) blanks += differs(c);
    // Clearing costs the command plus perhaps an attribute change; writing
    // costs at least one byte per differing blank.
    if (blanks <= 4) eol = kCols + 1;
  }

  int c = first;
  int stop = std::min(last, eol - 1);
  while (c <= stop) {
    if (!differs(c)) {
      ++c;
      continue;
    }
    // Bridge a gap of equal cells by rewriting them when that is cheaper
    // than moving over them.
    if (cursor_known_ && row_ == row && col_ < c) {
      int gap_cost = 0;
      int a = attr_;
      for (int g = col_; g < c; ++g) {
        Cell gc = shadow.cell(row, g);
        if (gc.attr != a) gap_cost += 100;  // never worth an attribute switch
        gap_cost += glyph_cost(gc.ch);
      }
      if (gap_cost <= static_cast<int>(motion(row, c).size())) {
        for (int g = col_; g < c; ++g) put(out, row, g, shadow.cell(row, g));
      }
    }
    Cell cell = shadow.cell(row, c);
    // AVATAR sends a run of one glyph as a repeat.
    int run = 1;
    while (c + run <= stop && shadow.cell(row, c + run) == cell) ++run;
    if (run >= 4 && options_.emulation == Emulation::avatar && !options_.utf8) {
      if (!cursor_known_ || row_ != row || col_ != c) move_to(out, row, c);
      set_attr(out, cell.attr);
      codes().repeat(out, cell.ch, run, false);
      for (int k = 0; k < run; ++k) model_[row - 1][c - 1 + k] = cell;
      c += run;
      if (c > kCols)
        cursor_known_ = false;
      else
        col_ = c;
      continue;
    }
    put(out, row, c, cell);
    ++c;
  }

  if (eol <= kCols) {
    if (!cursor_known_ || row_ != row || col_ != eol) move_to(out, row, eol);
    int want = tail.attr;
    // A blank's foreground does not show: keep the one in force.
    if (attr_known_ && (attr_ & 0xF0) == (want & 0xF0)) want = attr_;
    set_attr(out, want);
    codes().clear_eol(out);
    for (int k = eol; k <= kCols; ++k) model_[row - 1][k - 1] = Cell{' ', static_cast<unsigned char>(attr_)};
  }
}

void Encoder::update(const Shadow& shadow, std::string& out) {
  bool all = all_dirty_;
  if (shadow.clears() != clears_seen_) {
    int attr = shadow.clear_attr();
    std::string clear;
    int want = attr;
    if (attr_known_ && (attr_ & 0xF0) == (attr & 0xF0)) want = attr_;
    set_attr(clear, want);
    if (codes().clear_screen(clear, attr_)) {
      out += clear;
      int after = codes().attribute_after_clear();
      Cell blank{' ', static_cast<unsigned char>(after < 0 ? attr_ : after)};
      if (after >= 0) attr_known_ = false;
      for (int r = 1; r <= kCallerRows; ++r)
        for (int c = 1; c <= kCols; ++c) model_[r - 1][c - 1] = blank;
    } else {
      out += clear;
      for (int r = 1; r <= kCallerRows; ++r) {
        move_to(out, r, 1);
        codes().clear_eol(out);
        for (int c = 1; c <= kCols; ++c) model_[r - 1][c - 1] = Cell{' ', static_cast<unsigned char>(attr_)};
      }
    }
    cursor_known_ = false;
    clears_seen_ = shadow.clears();
    scrolls_seen_ = shadow.scrolls();
    all = true;
  } else if (shadow.scrolls() != scrolls_seen_) {
    std::uint64_t d = shadow.scrolls() - scrolls_seen_;
    scrolls_seen_ = shadow.scrolls();
    if (d < static_cast<std::uint64_t>(kCallerRows)) {
      int n = static_cast<int>(d);
      int attr = shadow.scroll_attr();
      if (!(attr_known_ && (attr_ & 0xF0) == (attr & 0xF0))) set_attr(out, attr);
      cursor_known_ = false;
      move_to(out, options_.region_scroll ? kCallerRows : kCallerRows + 1, 1);
      out.append(static_cast<size_t>(n), '\n');
      for (int r = 1; r <= kCallerRows; ++r)
        for (int c = 1; c <= kCols; ++c)
          model_[r - 1][c - 1] = r + n <= kCallerRows ? model_[r + n - 1][c - 1]
                                                      : Cell{' ', static_cast<unsigned char>(attr_)};
      cursor_known_ = false;
    }
    all = true;
  }

  for (int r = 1; r <= options_.rows; ++r)
    if (all || shadow.row_generation(r) > generation_seen_) send_row(out, shadow, r);
  generation_seen_ = shadow.generation();
  all_dirty_ = false;

  if (!shadow.pending_wrap() && (!cursor_known_ || row_ != shadow.row() || col_ != shadow.col())) {
    // A short step right over cells in the attribute in force is cheaper
    // written again than moved over.
    int r = shadow.row(), c = shadow.col();
    if (cursor_known_ && attr_known_ && row_ == r && col_ < c) {
      int cost = 0;
      for (int g = col_; g < c; ++g) {
        Cell gc = shadow.cell(r, g);
        cost += gc.attr == attr_ ? glyph_cost(gc.ch) : 100;
      }
      if (cost < static_cast<int>(motion(r, c).size()))
        for (int g = col_; g < c; ++g) put(out, r, g, shadow.cell(r, g));
    }
    if (!cursor_known_ || row_ != r || col_ != c) move_to(out, r, c);
  }
}

}  // namespace od
