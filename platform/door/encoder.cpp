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

// The cheapest bytes from the known cursor to (row, col). A line feed goes
// out only right after a carriage return: a bridge on the way (a BBS, or the
// pseudo-terminal it runs the door on) may turn every line feed into CR LF,
// and CR LF stays the same move through it. On the console, whose scroll
// region ends at row 24, rows below it are reached and left by absolute
// moves only.
std::string Encoder::motion(int row, int col) const {
  std::string best;
  codes().position(best, row, col);
  if (!cursor_known_) return best;
  if (row == row_ && col == col_) return {};
  if (options_.region_scroll && (row > kCallerRows || row_ > kCallerRows)) return best;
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
      std::string rel;
      const int rows = row - row_;
      codes().down(rel, rows);
      if (cr && 2 * rows - 1 <= static_cast<int>(rel.size())) {
        s += '\n';
        for (int i = 1; i < rows; ++i) s += "\r\n";
      } else {
        s += rel;
      }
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

// A blank shows only its background (and blink): it may go out in the
// attribute in force when that has the same.
bool Encoder::fits(Cell c, int attr) const {
  return c.attr == attr || (is_blank(c.ch) && (c.attr & 0xF0) == (attr & 0xF0));
}

void Encoder::put(std::string& out, int row, int col, Cell c) {
  if (!cursor_known_ || row_ != row || col_ != col) move_to(out, row, col);
  if (!(attr_known_ && fits(c, attr_))) set_attr(out, c.attr);
  codes().glyph(out, c.ch, options_.utf8);
  model_[row - 1][col - 1] = Cell{c.ch, static_cast<unsigned char>(attr_)};
  if (col < kCols) {
    col_ = col + 1;
  } else {
    cursor_known_ = false;
  }
}

// A row is sent the cheapest of these ways: the cells that differ, with
// the line's end erased where that pays (send_cells); or the line erased
// from the start of a run of blanks first, and then what differs from the
// erased cells (a page of fewer rows over a longer one: the blanks inside a
// frame).
void Encoder::send_row(std::string& out, const Shadow& shadow, int row) {
  const RowState before = save_row(row);
  std::string best;
  send_cells(best, shadow, row);
  constexpr std::size_t kWorthErasing = 12;
  if (best.size() <= kWorthErasing) {
    out += best;
    return;
  }
  // An erase pays only where many blanks go over what the terminal shows.
  int first = 0, blanks_written = 0;
  for (int c = 1; c <= kCols; ++c) {
    const Cell t = shadow.cell(row, c);
    if (looks_same(before.cells[c - 1], t)) continue;
    if (!first) first = c;
    if (is_blank(t.ch)) ++blanks_written;
  }
  constexpr int kBlanksWorthErasing = 8;
  if (blanks_written < kBlanksWorthErasing) {
    out += best;
    return;
  }
  RowState best_state = save_row(row);
  std::string erase;
  codes().clear_eol(erase);
  for (int q = first; q >= 1 && q <= kCols; ++q) {
    const Cell t = shadow.cell(row, q);
    if (!is_blank(t.ch) || (q > first && is_blank(shadow.cell(row, q - 1).ch))) continue;
    restore_row(row, before);
    std::string via;
    if (!cursor_known_ || row_ != row || col_ != q) move_to(via, row, q);
    if (!(attr_known_ && fits(t, attr_))) set_attr(via, t.attr);
    via += erase;
    for (int k = q; k <= kCols; ++k) model_[row - 1][k - 1] = Cell{' ', static_cast<unsigned char>(attr_)};
    if (via.size() >= best.size()) continue;
    send_cells(via, shadow, row);
    if (via.size() < best.size()) {
      best.swap(via);
      best_state = save_row(row);
    }
  }
  restore_row(row, best_state);
  out += best;
}

Encoder::RowState Encoder::save_row(int row) const {
  RowState s;
  for (int c = 0; c < kCols; ++c) s.cells[c] = model_[row - 1][c];
  s.cursor_known = cursor_known_;
  s.row = row_;
  s.col = col_;
  s.attr_known = attr_known_;
  s.attr = attr_;
  return s;
}

void Encoder::restore_row(int row, const RowState& s) {
  for (int c = 0; c < kCols; ++c) model_[row - 1][c] = s.cells[c];
  cursor_known_ = s.cursor_known;
  row_ = s.row;
  col_ = s.col;
  attr_known_ = s.attr_known;
  attr_ = s.attr;
}

void Encoder::send_cells(std::string& out, const Shadow& shadow, int row) {
  auto differs = [&](int c) { return !looks_same(model_[row - 1][c - 1], shadow.cell(row, c)); };
  int first = 0, last = 0;
  for (int c = 1; c <= kCols; ++c)
    if (differs(c)) {
      if (!first) first = c;
      last = c;
    }
  if (!first) return;

  // A trailing run of blanks is erased to the line's end when that beats
  // writing the blanks that differ in it (and the gaps between them).
  int eol = kCols + 1;
  Cell tail = shadow.cell(row, kCols);
  if (is_blank(tail.ch)) {
    int start = kCols;
    while (start > 1 && is_blank(shadow.cell(row, start - 1).ch) && looks_same(shadow.cell(row, start - 1), tail))
      --start;
    int q = 0, writing = 0, gap = 0;
    for (int c = start; c <= kCols; ++c) {
      if (!differs(c)) {
        if (q) ++gap;
        continue;
      }
      if (!q) q = c;
      writing += 1 + std::min(gap, 4);
      gap = 0;
    }
    std::string erase;
    codes().clear_eol(erase);
    if (q && writing > static_cast<int>(erase.size())) eol = q;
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
    if (cursor_known_ && attr_known_ && row_ == row && col_ < c) {
      int gap_cost = 0;
      for (int g = col_; g < c && gap_cost < 100; ++g) {
        Cell gc = shadow.cell(row, g);
        gap_cost += fits(gc, attr_) ? glyph_cost(gc.ch) : 100;  // never worth an attribute switch
      }
      if (gap_cost <= static_cast<int>(motion(row, c).size())) {
        for (int g = col_; g < c; ++g) put(out, row, g, shadow.cell(row, g));
      }
    }
    Cell cell = shadow.cell(row, c);
    // AVATAR sends a run of one glyph as a repeat.
    int run = 1;
    auto same = [&](Cell o) { return is_blank(cell.ch) ? looks_same(o, cell) && is_blank(o.ch) : o == cell; };
    while (c + run <= stop && same(shadow.cell(row, c + run))) ++run;
    // Cells at the run's end that already show right: the repeat stops
    // before them when writing the rest one by one and moving on from
    // there to the next cell that differs costs less.
    int needed = run;
    while (needed > 1 && !differs(c + needed - 1)) --needed;
    if (needed < run && needed < 4) {
      int next = 0;
      for (int d = c + needed; d <= stop && !next; ++d)
        if (differs(d)) next = d;
      auto move_cost = [&](int from) {
        if (!next || from > kCols) return 0;
        const bool known = cursor_known_;
        const int r0 = row_, c0 = col_;
        cursor_known_ = true;
        row_ = row;
        col_ = from;
        const int cost = static_cast<int>(motion(row, next).size());
        cursor_known_ = known;
        row_ = r0;
        col_ = c0;
        return cost;
      };
      std::string rep;
      codes().repeat(rep, cell.ch, run, false);
      if (needed + move_cost(c + needed) < static_cast<int>(rep.size()) + move_cost(c + run)) run = needed;
    }
    if (run >= 4 && options_.emulation == Emulation::avatar && !options_.utf8) {
      if (!cursor_known_ || row_ != row || col_ != c) move_to(out, row, c);
      if (!(attr_known_ && fits(cell, attr_))) set_attr(out, cell.attr);
      codes().repeat(out, cell.ch, run, false);
      for (int k = 0; k < run; ++k) model_[row - 1][c - 1 + k] = Cell{cell.ch, static_cast<unsigned char>(attr_)};
      c += run;
      if (c > kCols)
        cursor_known_ = false;
      else
        col_ = c;
      continue;
    }
    // A blank before a glyph of the same background takes the glyph's
    // attribute, so that the attribute changes once.
    if (is_blank(cell.ch) && !(attr_known_ && fits(cell, attr_))) {
      for (int n = c + 1; n <= stop; ++n) {
        Cell next = shadow.cell(row, n);
        if (is_blank(next.ch)) continue;
        if ((next.attr & 0xF0) == (cell.attr & 0xF0)) cell.attr = next.attr;
        break;
      }
    }
    put(out, row, c, cell);
    ++c;
  }

  if (eol <= kCols) {
    if (!cursor_known_ || row_ != row || col_ != eol) move_to(out, row, eol);
    if (!(attr_known_ && fits(tail, attr_))) set_attr(out, tail.attr);
    codes().clear_eol(out);
    for (int k = eol; k <= kCols; ++k) model_[row - 1][k - 1] = Cell{' ', static_cast<unsigned char>(attr_)};
  }
}

// Erases the terminal's screen to blanks of `attr` (its background shows),
// by one code where the emulation clears to that background, else row by
// row.
void Encoder::send_clear(std::string& out, int attr) {
  std::string clear;
  int want = attr;
  if (attr_known_ && (attr_ & 0xF0) == (attr & 0xF0)) want = attr_;
  set_attr(clear, want);
  if (codes().clear_screen(clear, attr_)) {
    out += clear;
    int after = codes().attribute_after_clear();
    // The terminal's whole screen is erased, the console's status line too.
    Cell blank{' ', static_cast<unsigned char>(after < 0 ? attr_ : after)};
    if (after >= 0) attr_known_ = false;
    for (auto& r : model_)
      for (auto& c : r) c = blank;
  } else {
    out += clear;
    for (int r = 1; r <= kCallerRows; ++r) {
      move_to(out, r, 1);
      codes().clear_eol(out);
      for (int c = 1; c <= kCols; ++c) model_[r - 1][c - 1] = Cell{' ', static_cast<unsigned char>(attr_)};
    }
  }
  cursor_known_ = false;
}

// The attribute a clear of the screen would best leave behind: that of the
// most blanks of one background, among those the emulation clears to in one
// code; -1 when it clears to none of them.
int Encoder::clear_attr_for(const Shadow& shadow) const {
  int count[16] = {}, attr_of[16];
  for (int r = 1; r <= options_.rows && r <= kCallerRows; ++r)
    for (int c = 1; c <= kCols; ++c) {
      Cell cell = shadow.cell(r, c);
      if (!is_blank(cell.ch)) continue;
      int bg = cell.attr >> 4;
      if (count[bg]++ == 0) attr_of[bg] = cell.attr;
    }
  int best = -1;
  std::string scratch;
  for (int bg = 0; bg < 16; ++bg) {
    if (count[bg] == 0 || (best >= 0 && count[bg] <= count[best >> 4])) continue;
    scratch.clear();
    if (codes().clear_screen(scratch, attr_of[bg])) best = attr_of[bg];
  }
  if (best < 0) {
    scratch.clear();
    if (codes().clear_screen(scratch, 7)) best = 7;
  }
  return best;
}

// Cells that a screen cleared to `attr` would still have to be sent: a
// bound below the bytes of a clear and what follows it.
int Encoder::cells_after_clear(const Shadow& shadow, int attr) const {
  Cell blank{' ', static_cast<unsigned char>(attr)};
  int n = 0;
  for (int r = 1; r <= options_.rows && r <= kCallerRows; ++r)
    for (int c = 1; c <= kCols; ++c)
      if (!looks_same(shadow.cell(r, c), blank)) ++n;
  return n;
}

void Encoder::send_scroll(std::string& out, const Shadow& shadow, int n) {
  int attr = shadow.scroll_attr();
  if (!(attr_known_ && (attr_ & 0xF0) == (attr & 0xF0))) set_attr(out, attr);
  cursor_known_ = false;
  move_to(out, options_.region_scroll ? kCallerRows : kCallerRows + 1, 1);
  for (int i = 0; i < n; ++i) out += "\r\n";
  for (int r = 1; r <= kCallerRows; ++r)
    for (int c = 1; c <= kCols; ++c)
      model_[r - 1][c - 1] = r + n <= kCallerRows ? model_[r + n - 1][c - 1]
                                                  : Cell{' ', static_cast<unsigned char>(attr_)};
  cursor_known_ = false;
}

void Encoder::send_changes(std::string& out, const Shadow& shadow, bool all) {
  for (int r = 1; r <= options_.rows; ++r)
    if (all || shadow.row_generation(r) > generation_seen_) send_row(out, shadow, r);

  if (!shadow.pending_wrap() && (!cursor_known_ || row_ != shadow.row() || col_ != shadow.col())) {
    // A short step right over cells that show in the attribute in force is
    // cheaper written again than moved over.
    int r = shadow.row(), c = shadow.col();
    if (cursor_known_ && attr_known_ && row_ == r && col_ < c) {
      int cost = 0;
      for (int g = col_; g < c && cost < 100; ++g) {
        Cell gc = shadow.cell(r, g);
        cost += fits(gc, attr_) ? glyph_cost(gc.ch) : 100;
      }
      if (cost < static_cast<int>(motion(r, c).size()))
        for (int g = col_; g < c; ++g) put(out, r, g, shadow.cell(r, g));
    }
    if (!cursor_known_ || row_ != r || col_ != c) move_to(out, r, c);
  }
}

void Encoder::repaint() {
  forget();
  repaint_ = true;
}

// Every way that fits the change is weighed and the shortest taken: only
// the difference from what the terminal shows; the shadow's own clear or
// scroll sent as one code, then the difference; and, when the difference is
// long, a clear of the screen to the blanks most of it holds, then what
// stands on them.
void Encoder::update(const Shadow& shadow, std::string& out) {
  bool all = all_dirty_;
  bool cleared = shadow.clears() != clears_seen_;
  std::uint64_t scrolled = shadow.scrolls() - scrolls_seen_;
  clears_seen_ = shadow.clears();
  scrolls_seen_ = shadow.scrolls();

  if (repaint_) {
    repaint_ = false;
    int attr = clear_attr_for(shadow);
    send_clear(out, attr < 0 ? shadow.clear_attr() : attr);
    send_changes(out, shadow, true);
    generation_seen_ = shadow.generation();
    all_dirty_ = false;
    return;
  }

  std::string best;
  bool have_best = false;
  Encoder best_state = *this;
  auto weigh = [&](Encoder& with, std::string& via) {
    if (!have_best || via.size() < best.size()) {
      best.swap(via);
      best_state = with;
      have_best = true;
    }
  };
  if (!all) {
    Encoder with = *this;
    std::string plain;
    with.send_changes(plain, shadow, cleared || scrolled);
    weigh(with, plain);
  }
  if (cleared || (scrolled && scrolled < static_cast<std::uint64_t>(kCallerRows))) {
    Encoder with = *this;
    std::string via;
    if (cleared)
      with.send_clear(via, shadow.clear_attr());
    else
      with.send_scroll(via, shadow, static_cast<int>(scrolled));
    with.send_changes(via, shadow, true);
    weigh(with, via);
  }
  // A clear of the screen first pays only when the difference is longer
  // than the cells that would still have to be sent after it.
  constexpr std::size_t kWorthWeighing = 64;
  if (!have_best || best.size() > kWorthWeighing) {
    int attr = clear_attr_for(shadow);
    const bool weighed = cleared && attr == shadow.clear_attr();
    if (attr >= 0 && !weighed &&
        (!have_best || static_cast<std::size_t>(cells_after_clear(shadow, attr)) < best.size())) {
      Encoder with = *this;
      std::string via;
      with.send_clear(via, attr);
      with.send_changes(via, shadow, true);
      weigh(with, via);
    }
  }
  if (!have_best) {
    Encoder with = *this;
    std::string via;
    with.send_changes(via, shadow, true);
    weigh(with, via);
  }
  *this = best_state;
  out += best;
  generation_seen_ = shadow.generation();
  all_dirty_ = false;
}

}  // namespace od
