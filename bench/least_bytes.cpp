/*
 * Works out the smallest number of bytes that turns one terminal screen into another, as a
 * yardstick for what was really sent. least_bytes first prices the emulation's codes in a Costs
 * table, then runs a Search, a shortest-path computation that takes the rows from the top down and
 * the cells of a row from left to right. What one row hands to the next is the cheapest total for
 * each pair of cursor column and attribute in force. Where the emulation has a whole-screen clear,
 * the search is repeated from blank screens and the lowest total wins.
 */
#include "bench/least_bytes.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <vector>

namespace bench {

namespace {

using od::Cell;
using od::kCallerRows;
using od::kCols;

// Marks a state not reached yet; the loops skip totals at or above it. A quarter of the maximum
// leaves room to add code lengths without overflow.
constexpr long kInf = std::numeric_limits<long>::max() / 4;

// The length of every code the search may use, for one emulation.
struct Costs {
  const od::Codes* codes;
  bool utf8;
  int position[kCallerRows + 1][kCols + 1];
  int up[kCallerRows + 1], down[kCallerRows + 1];
  int right[kCols + 1], left[kCols + 1];
  // A flat table: from -1 to 7 is entry 7, from 7 to 7 is entry 8 * 256 + 7 = 2055.
  std::vector<int> attribute;  // [(from + 1) * 256 + to], from -1 unknown
  int glyph[256];
  int eol = 0;
  int repeat = 0;  // 0: no repeat code
  int clear = 0;   // 0: no whole-screen clear
  int after_clear = -1;

  // Each length is measured by letting the emulation's own codes fill a string, so the prices
  // follow the arguments, such as the digits of a row number.
  explicit Costs(Remote remote) {
    codes = remote.emulation == od::Emulation::avatar ? &od::avatar_codes() : &od::ansi_codes();
    utf8 = remote.utf8;
    auto len = [](auto fill) {
      std::string s;
      fill(s);
      return static_cast<int>(s.size());
    };
    for (int r = 1; r <= kCallerRows; ++r)
      for (int c = 1; c <= kCols; ++c) position[r][c] = len([&](std::string& s) { codes->position(s, r, c); });
    for (int n = 1; n <= kCallerRows; ++n) {
      up[n] = len([&](std::string& s) { codes->up(s, n); });
      down[n] = len([&](std::string& s) { codes->down(s, n); });
    }
    for (int n = 1; n <= kCols; ++n) {
      right[n] = len([&](std::string& s) { codes->right(s, n); });
      left[n] = std::min(n, len([&](std::string& s) { codes->left(s, n); }));  // BS or the code
    }
    attribute.resize(257 * 256);
    for (int from = -1; from < 256; ++from)
      for (int to = 0; to < 256; ++to)
        attribute[(from + 1) * 256 + to] =
            len([&](std::string& s) { codes->attribute(s, from < 0 ? 0 : from, from >= 0, to); });
    for (int ch = 0; ch < 256; ++ch)
      glyph[ch] = len([&](std::string& s) { codes->glyph(s, static_cast<unsigned char>(ch), utf8); });
    eol = len([&](std::string& s) { codes->clear_eol(s); });
    std::string rep;
    // Measured on a run of two, then charged as a flat price for a run of any length.
    if (codes->repeat(rep, 'x', 2, utf8)) repeat = static_cast<int>(rep.size());
    std::string cls;
    // AVATAR's clear sets its own attribute (black background); ANSI's
    // clears in the attribute in force.
    after_clear = codes->attribute_after_clear();
    if (codes->clear_screen(cls, 0)) clear = static_cast<int>(cls.size());
  }

  int attr(int from, int to) const { return attribute[static_cast<size_t>((from + 1) * 256 + to)]; }

  // The cheapest motion from (r0, c0) to (r, c); unknown: absolute only.
  int motion(bool known, int r0, int c0, int r, int c) const {
    int best = position[r][c];
    if (!known) return best;
    if (r0 == r && c0 == c) return 0;
    // Tries the relative moves twice, from the current column and after a carriage return, which
    // costs one byte and restarts at column 1. From row 5, column 40 to row 7, column 1 the second
    // way costs 1 + min(3, down[2]), so at most 4 bytes.
    for (int cr = 0; cr < 2; ++cr) {
      int from = cr ? 1 : c0;
      int s = cr;
      if (r > r0) {
        int n = r - r0;
        // Line feeds only right after a carriage return: CR LF, CR LF...
        s += cr ? std::min(2 * n - 1, down[n]) : down[n];
      } else if (r < r0) {
        s += up[r0 - r];
      }
      if (c > from) s += right[c - from];
      if (c < from) s += left[from - c];
      best = std::min(best, s);
    }
    return best;
  }
};

// The high four bits, the part of an attribute that still shows on a blank cell.
int hi(int attr) { return attr & 0xF0; }

// The search over one screen, from a given terminal.
class Search {
 public:
  Search(const Costs& costs, const Cell (&model)[kCallerRows][kCols], const od::Shadow& after)
      : k_(costs), model_(model), after_(after) {}

  long run(bool cursor_known, int row, int col, int attr) {
    // Must come first: it fills attrs_ and index_, which size and address the tables below. Index
    // na, one past the last attribute, stands for "unknown".
    collect_attrs(attr);
    int na = static_cast<int>(attrs_.size());
    // Global state after each row: cursor column (0 unknown) and attribute.
    std::vector<long> global(static_cast<size_t>((kCols + 1) * (na + 1)), kInf);
    auto gat = [&](int c, int a) -> long& { return global[static_cast<size_t>(c * (na + 1) + a)]; };
    // One row serves all states, since each search leaves the cursor on the row it handled. Rows
    // that already show right are skipped, so the next motion may span several.
    int cur_row = row;
    int a0 = attr < 0 ? na : index_[attr];
    gat(cursor_known ? col : 0, a0) = 0;

    for (int r = 1; r <= kCallerRows; ++r) {
      int first = next_needed(r, 0, 1);
      if (!first) continue;
      std::vector<long> next(global.size(), kInf);
      row_search(r, cur_row, global, next);
      global.swap(next);
      cur_row = r;
    }
    long best = kInf;
    for (int c = 0; c <= kCols; ++c)
      for (int a = 0; a <= na; ++a) {
        long v = gat(c, a);
        if (v >= kInf) continue;
        // With a wrap pending on the wanted screen, no final cursor move is charged. Otherwise
        // column 0 makes the motion absolute.
        if (!after_.pending_wrap()) v += k_.motion(c != 0, cur_row, c, after_.row(), after_.col());
        best = std::min(best, v);
      }
    return best;
  }

 private:
  // Only the starting attribute and those on the wanted screen are considered. Start 0x07 with a
  // screen of 0x07 and 0x1F gives attrs_ {0x07, 0x1F} and his_ {0x00, 0x10}.
  void collect_attrs(int attr) {
    index_.fill(-1);
    auto add = [&](int a) {
      if (a >= 0 && index_[a] < 0) {
        index_[a] = static_cast<int>(attrs_.size());
        attrs_.push_back(a);
      }
    };
    add(attr);
    for (int r = 1; r <= kCallerRows; ++r)
      for (int c = 1; c <= kCols; ++c) add(after_.cell(r, c).attr);
    for (int a : attrs_)
      if (std::find(his_.begin(), his_.end(), hi(a)) == his_.end()) his_.push_back(hi(a));
  }

  // What cell c of row r shows: the model, or a blank after an erase to
  // the line's end in background e (1-based index into his_; 0 none).
  Cell shown(int r, int c, int e) const {
    // Holds only for cells at or right of the erase, which the left-to-right walk ensures.
    if (e) return Cell{' ', static_cast<unsigned char>(his_[static_cast<size_t>(e - 1)])};
    return model_[r - 1][c - 1];
  }
  bool needed(int r, int c, int e) const { return !od::looks_same(shown(r, c, e), after_.cell(r, c)); }
  int next_needed(int r, int e, int from) const {
    for (int c = from; c <= kCols; ++c)
      if (needed(r, c, e)) return c;
    return 0;
  }

  // dp holds the cheapest total with the cursor at column c, attribute index a and erase state e.
  // Column kCols + 1 means the last cell has been written.
  void row_search(int r, int prev_row, const std::vector<long>& global, std::vector<long>& out) {
    int na = static_cast<int>(attrs_.size());
    int ne = static_cast<int>(his_.size()) + 1;
    auto at = [&](int c, int a, int e) { return static_cast<size_t>((c * (na + 1) + a) * ne + e); };
    std::vector<long> dp(static_cast<size_t>((kCols + 2) * (na + 1) * ne), kInf);
    auto relax = [&](size_t i, long v) {
      if (v < dp[i]) dp[i] = v;
    };
    auto end_at = [&](int c, int a, long v) {
      long& slot = out[static_cast<size_t>(c * (na + 1) + a)];
      if (v < slot) slot = v;
    };
    int first = next_needed(r, 0, 1);
    for (int c = 0; c <= kCols; ++c)
      for (int a = 0; a <= na; ++a) {
        long v = global[static_cast<size_t>(c * (na + 1) + a)];
        if (v >= kInf) continue;
        // Every state enters at the first wrong cell, with nothing erased yet.
        relax(at(first, a, 0), v + k_.motion(c != 0, prev_row, c, r, first));
      }
    auto attr_of = [&](int a) { return a == na ? -1 : attrs_[static_cast<size_t>(a)]; };
    auto e_of = [&](int attr) {
      return static_cast<int>(std::find(his_.begin(), his_.end(), hi(attr)) - his_.begin()) + 1;
    };

    // Writes and moves lead to a higher column, so a column's totals are final when it is reached.
    // The erase stays in its column and therefore has to be relaxed before the writes.
    for (int c = first; c <= kCols + 1; ++c) {
      if (c == kCols + 1) {
        // Column 80 written: BBS terminals have wrapped, VT ones wait.
        for (int a = 0; a <= na; ++a)
          for (int e = 0; e < ne; ++e)
            if (dp[at(c, a, e)] < kInf) end_at(0, a, dp[at(c, a, e)]);
        break;
      }
      // An erase to the line's end at the cursor, in any attribute.
      for (int a = 0; a <= na; ++a) {
        // Starts from e = 0 only, so a row is erased at most once.
        long v = dp[at(c, a, 0)];
        if (v >= kInf) continue;
        for (int b = 0; b < na; ++b)
          relax(at(c, b, e_of(attrs_[static_cast<size_t>(b)])), v + k_.attr(attr_of(a), attrs_[static_cast<size_t>(b)]) + k_.eol);
      }
      Cell t = after_.cell(r, c);
      bool blank = od::is_blank(t.ch);
      int write_cost = k_.glyph[blank ? ' ' : t.ch];
      for (int a = 0; a <= na; ++a)
        for (int e = 0; e < ne; ++e) {
          long v = dp[at(c, a, e)];
          if (v >= kInf) continue;
          int from = attr_of(a);
          // Write the cell.
          if (blank && from >= 0 && hi(from) == hi(t.attr)) {
            relax(at(c + 1, a, e), v + write_cost);
          } else if (blank) {
            // Any attribute with the right high bits will do for a blank; trying them all lets the
            // search pick one that a later cell needs anyway.
            for (int b = 0; b < na; ++b)
              if (hi(attrs_[static_cast<size_t>(b)]) == hi(t.attr))
                relax(at(c + 1, b, e), v + k_.attr(from, attrs_[static_cast<size_t>(b)]) + write_cost);
          } else {
            relax(at(c + 1, index_[t.attr], e), v + k_.attr(from, t.attr) + write_cost);
          }
          // A run of the same cell as one repeat.
          if (k_.repeat) {
            int to = blank && from >= 0 && hi(from) == hi(t.attr) ? a : index_[t.attr];
            long base = v + k_.attr(from, attrs_[static_cast<size_t>(to)]) + k_.repeat;
            // Every shorter run is offered too, since stopping early may suit the cells that
            // follow.
            for (int n = 2; c + n - 1 <= kCols && n <= 255; ++n) {
              Cell u = after_.cell(r, c + n - 1);
              if (!(blank ? od::looks_same(u, t) : u == t)) break;
              relax(at(c + n, to, e), base);
            }
          }
          // Move on over cells that already show right.
          if (!needed(r, c, e)) {
            // Looks ahead under the same erase state: after an erase, cells that were right may
            // need writing again. With none left, the row ends here and the cursor column stays
            // known.
            int d = next_needed(r, e, c + 1);
            if (d)
              relax(at(d, a, e), v + k_.motion(true, r, c, r, d));
            else
              end_at(c, a, v);
          }
        }
    }
  }

  const Costs& k_;
  const Cell (&model_)[kCallerRows][kCols];
  const od::Shadow& after_;
  std::vector<int> attrs_;
  std::array<int, 256> index_{};
  std::vector<int> his_;
};

}  // namespace

// The caller supplies the attribute in force, -1 for unknown. A pending wrap makes the cursor
// unknown, so the first motion is priced as absolute.
Terminal terminal_of(const od::Shadow& screen, int attr) {
  Terminal t;
  for (int r = 1; r <= kCallerRows; ++r)
    for (int c = 1; c <= kCols; ++c) t.cells[r - 1][c - 1] = screen.cell(r, c);
  t.cursor_known = !screen.pending_wrap();
  t.row = screen.row();
  t.col = screen.col();
  t.attr = attr;
  return t;
}

// Starts from the encoder's model of the remote screen.
Terminal terminal_of(const od::Encoder& encoder) {
  Terminal t;
  for (int r = 1; r <= kCallerRows; ++r)
    for (int c = 1; c <= kCols; ++c) t.cells[r - 1][c - 1] = encoder.model(r, c);
  t.cursor_known = encoder.cursor_known();
  t.row = encoder.cursor_row();
  t.col = encoder.cursor_col();
  t.attr = encoder.attr_known() ? encoder.attr() : -1;
  return t;
}

std::size_t least_bytes(const Terminal& before, const od::Shadow& after, Remote remote) {
  const Costs costs(remote);
  long best = Search(costs, before.cells, after).run(before.cursor_known, before.row, before.col, before.attr);
  if (costs.clear) {
    // Or the screen erased first.
    Cell blank[kCallerRows][kCols];
    std::vector<int> choices;
    if (costs.after_clear >= 0) {
      choices.push_back(costs.after_clear);
    } else {
      // Here the clear keeps the attribute in force, so the current one and each one on the wanted
      // screen are tried as the blank's colour.
      if (before.attr >= 0) choices.push_back(before.attr);
      for (int r = 1; r <= kCallerRows; ++r)
        for (int c = 1; c <= kCols; ++c) {
          int a = after.cell(r, c).attr;
          if (std::find(choices.begin(), choices.end(), a) == choices.end()) choices.push_back(a);
        }
    }
    for (int a : choices) {
      long prefix = costs.clear;
      if (costs.after_clear < 0 && a != before.attr) prefix += costs.attr(before.attr, a);
      // The rest of the drawing cannot cost less than nothing, so this choice cannot beat the
      // best.
      if (prefix >= best) continue;
      for (auto& row : blank)
        for (auto& cell : row) cell = Cell{' ', static_cast<unsigned char>(a)};
      best = std::min(best, prefix + Search(costs, blank, after).run(true, 1, 1, a));
    }
  }
  return static_cast<std::size_t>(best);
}

double ratio(std::size_t bytes, std::size_t least) {
  // Nothing sent where nothing was needed counts as a perfect 1; any byte sent then is infinitely
  // too many.
  if (least == 0) return bytes == 0 ? 1.0 : std::numeric_limits<double>::infinity();
  return static_cast<double>(bytes) / static_cast<double>(least);
}

}  // namespace bench
