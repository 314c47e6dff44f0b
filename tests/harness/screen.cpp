/*
 * Keeps a terminal screen in libvterm and reads it back as PC characters and colours. Bytes go
 * through the Decoder, which holds the same VTerm, and libvterm updates its cells; the reading
 * methods then fetch these cells on demand, so no second copy of the screen can go stale. Bells
 * and query answers come the other way, through callbacks that collect them in Impl until they are
 * asked for. Rows and columns are 1-based outside and 0-based in libvterm.
 */
#include "tests/harness/screen.h"

#include <cstdint>
#include <string>

#include <vterm.h>

#include "tests/harness/decoder.h"
#include "tests/harness/utf8.h"

namespace harness {

struct Screen::Impl {
  // Members are initialised in the order they are declared, so vt must stay declared before
  // decoder, which is built from it.
  Impl(int r, int c) : rows(r), cols(c), vt(vterm_new(r, c)), decoder(vt) {
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, &Impl::on_output, this);
    screen = vterm_obtain_screen(vt);
    callbacks.bell = &Impl::on_bell;
    // libvterm keeps both pointers. Impl therefore cannot be copied, and it lives on the heap so
    // that moving a Screen leaves its address unchanged.
    vterm_screen_set_callbacks(screen, &callbacks, this);
    vterm_screen_reset(screen, 1);
  }
  ~Impl() { vterm_free(vt); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  static void on_output(const char* s, size_t len, void* user) {
    static_cast<Impl*>(user)->replies.append(s, len);
  }
  static int on_bell(void* user) {
    ++static_cast<Impl*>(user)->bells;
    return 1;
  }

  VTermScreenCell raw(int row, int col) const {
    VTermScreenCell c{};
    // No range check here: callers must pass positions within the screen.
    vterm_screen_get_cell(screen, VTermPos{row - 1, col - 1}, &c);
    return c;
  }

  int rows;
  int cols;
  VTerm* vt;
  VTermScreen* screen = nullptr;
  VTermScreenCallbacks callbacks{};
  Decoder decoder;
  std::string replies;
  int bells = 0;
};

namespace {

// A cell's first character; a blank for an empty cell and for the right half
// of a double-width character.
char32_t shown(const VTermScreenCell& c) {
  const uint32_t ch = c.chars[0];
  return ch == 0 || ch == UINT32_MAX ? U' ' : static_cast<char32_t>(ch);
}

}  // namespace

Screen::Screen(int rows, int cols) : impl_(std::make_unique<Impl>(rows, cols)) {}
Screen::~Screen() = default;
Screen::Screen(Screen&&) noexcept = default;
Screen& Screen::operator=(Screen&&) noexcept = default;

// The three feeds share one decoder, so a sequence cut off at the end of one call can go on in the
// next.
void Screen::feed(std::string_view bytes) { impl_->decoder.feed(bytes, false); }
void Screen::feed_avatar(std::string_view bytes) { impl_->decoder.feed_avatar(bytes); }
void Screen::feed_utf8(std::string_view bytes) { impl_->decoder.feed(bytes, true); }

int Screen::rows() const { return impl_->rows; }
int Screen::cols() const { return impl_->cols; }

Cell Screen::cell(int row, int col) const {
  Cell out;
  // Outside the screen the answer is a default cell, a grey blank on black.
  if (row < 1 || row > impl_->rows || col < 1 || col > impl_->cols) return out;
  const VTermScreenCell c = impl_->raw(row, col);
  out.ch = shown(c);
  if (!VTERM_COLOR_IS_DEFAULT_FG(&c.fg) && VTERM_COLOR_IS_INDEXED(&c.fg)) {
    const int idx = c.fg.indexed.idx;
    // Swaps ANSI order for PC order and keeps the bright bit: index 12 has 12 & 7 = 4, blue, PC
    // colour 1, and with the 8 gives 9. Indexes from 16 up fall back to grey.
    out.fg = idx < 16 ? kAnsiToPc[idx & 7] | (idx & 8) : 7;
  }
  if (c.attrs.bold) out.fg |= 8;
  if (!VTERM_COLOR_IS_DEFAULT_BG(&c.bg) && VTERM_COLOR_IS_INDEXED(&c.bg)) {
    // Backgrounds have no bright half, so index 12 gives plain blue, 1.
    out.bg = kAnsiToPc[c.bg.indexed.idx & 7];
  }
  out.blink = c.attrs.blink != 0;
  return out;
}

std::string Screen::row_text(int row) const {
  std::string out;
  if (row < 1 || row > impl_->rows) return out;
  for (int col = 1; col <= impl_->cols; ++col) {
    const VTermScreenCell c = impl_->raw(row, col);
    if (c.chars[0] == UINT32_MAX) continue;  // right half of a wide character
    append_utf8(out, shown(c));
    for (int k = 1; k < VTERM_MAX_CHARS_PER_CELL && c.chars[k] != 0; ++k)
      append_utf8(out, c.chars[k]);
  }
  // On a blank row nothing is found, and npos + 1 wraps to 0, which empties the string. A no-break
  // space is not cut.
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

std::string Screen::text() const {
  std::string out;
  for (int row = 1; row <= impl_->rows; ++row) {
    if (row > 1) out += '\n';
    out += row_text(row);
  }
  return out;
}

bool Screen::contains(std::string_view utf8) const {
  if (utf8.empty()) return true;
  // Each row whole (blanks kept), so text ending in a blank is found too; a
  // text with '\n' in it may run over rows.
  std::string all;
  for (int row = 1; row <= impl_->rows; ++row) {
    std::string line = row_text(row);
    int width = 0;
    for (std::size_t i = 0; i < line.size();) {
      next_utf8(line, i);
      ++width;
    }
    // The padding counts characters, not bytes: two blocks are six bytes but get 78 blanks on an
    // 80-column screen.
    line.append(width < impl_->cols ? impl_->cols - width : 0, ' ');
    all += line;
    all += '\n';
  }
  return all.find(utf8) != std::string::npos;
}

int Screen::cursor_row() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(impl_->vt), &pos);
  return pos.row + 1;
}

int Screen::cursor_col() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(impl_->vt), &pos);
  return pos.col + 1;
}

int Screen::pen_attribute() const {
  const Pen& p = impl_->decoder.pen();
  // Taken from the decoder's pen, not from a cell, so it shows a colour change before anything is
  // drawn with it.
  return p.fg + 16 * p.bg + (p.blink ? 128 : 0);
}

std::string Screen::dump() const {
  std::string out = "screen " + std::to_string(impl_->rows) + "x" + std::to_string(impl_->cols) +
                    ", cursor at row " + std::to_string(cursor_row()) + " col " +
                    std::to_string(cursor_col()) + ":\n   ";
  // A ruler over the rows: a dot per column and the tens digit at 10, 20 and so on.
  for (int col = 1; col <= impl_->cols; ++col)
    out += col % 10 == 0 ? static_cast<char>('0' + col / 10 % 10) : '.';
  out += '\n';
  for (int row = 1; row <= impl_->rows; ++row) {
    if (row < 10) out += ' ';
    out += std::to_string(row) + "|" + row_text(row) + "\n";
  }
  return out;
}

std::string Screen::dump_colours() const {
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (int row = 1; row <= impl_->rows; ++row) {
    if (row < 10) out += ' ';
    out += std::to_string(row) + "|";
    // No attribute is -1, so column 1 is listed on each row.
    int last = -1;
    for (int col = 1; col <= impl_->cols; ++col) {
      const int a = cell(row, col).attribute();
      if (a == last) continue;
      // The high digit is background and blink, the low one the foreground: 30 prints as 1e.
      out += " " + std::to_string(col) + ":" + hex[a >> 4] + hex[a & 15];
      last = a;
    }
    out += '\n';
  }
  return out;
}

int Screen::bells() const { return impl_->bells; }

std::string Screen::take_replies() {
  std::string out;
  // The swap leaves the store empty, so no answer is handed out twice.
  out.swap(impl_->replies);
  return out;
}

}  // namespace harness
