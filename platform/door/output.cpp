// Output operations: each changes the shadow screen; the changes go out to
// the caller's line and the sysop's console when the kit next waits (or
// after a while of output without a wait), compared once with what each
// terminal shows, so that no half-drawn screen goes on the line.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/door/colour.h"
#include "platform/door/cp437.h"
#include "platform/door/kit.h"
#include "platform/door/od.h"

namespace od {

namespace {

// Output that has gone on this long without a wait is sent as it stands.
constexpr long kOutputHoldMs = 100;

// A plain-text caller's text in UTF-8: the teletype controls act, every
// other byte is a code page 437 picture.
void append_plain_utf8(std::string& out, std::string_view text) {
  for (unsigned char c : text) {
    if (c == '\r' || c == '\n' || c == '\b' || c == '\t' || c == 7 || c == '\f')
      out += static_cast<char>(c);
    else
      append_utf8_glyph(out, c);
  }
}

}  // namespace

// A line feed goes out only after a carriage return: a bridge that turns
// every line feed into CR LF then changes nothing.
void plain(std::string_view text) {
  Kit& k = kit();
  if (!k.remote.open() || k.remote_emulation != Emulation::plain) return;
  std::string lines;
  for (char c : text) {
    if (c == '\n' && (lines.empty() ? !k.plain_after_cr : lines.back() != '\r')) lines += '\r';
    lines += c;
  }
  if (!lines.empty()) k.plain_after_cr = lines.back() == '\r';
  if (od_control.remote_utf8)
    append_plain_utf8(k.plain_pending, lines);
  else
    k.plain_pending.append(lines);
}

void plain_emu(std::string_view text) {
  Kit& k = kit();
  if (!k.remote.open() || k.remote_emulation != Emulation::plain) return;
  std::string bare;
  for (char c : text) {
    if (k.plain_in_escape) {
      // ESC [ parameters... final; a lone ESC x ends at once.
      if (c >= '@' && c <= '~' && !(c == '[' && k.plain_escape_start)) k.plain_in_escape = false;
      k.plain_escape_start = false;
      continue;
    }
    if (c == 27) {
      k.plain_in_escape = k.plain_escape_start = true;
    } else {
      bare += c;
    }
  }
  plain(bare);
}

void changed() {
  Kit& k = kit();
  if (!k.started) return;
  long now = now_ms();
  if (k.output_since_ms < 0)
    k.output_since_ms = now;
  else if (now - k.output_since_ms >= kOutputHoldMs)
    flush();
}

void flush(bool to_remote, bool to_console) {
  Kit& k = kit();
  if (!k.started) return;
  if (to_remote && to_console) k.output_since_ms = -1;
  if (k.remote.open() && to_remote && !k.remote.gone()) {
    std::string out;
    if (k.remote_emulation == Emulation::plain) {
      out.swap(k.plain_pending);
    } else {
      k.remote_encoder.update(k.shadow, out);
    }
    if (k.bell) out += '\a';
    if (!out.empty()) k.remote.write(out);
  }
  if (k.console.open() && to_console && !k.console.gone() && !k.in_shell) {
    std::string out;
    k.console_encoder.update(k.shadow, out);
    if (k.bell) out += '\a';
    if (!out.empty()) k.console.write(out);
  }
  k.bell = false;
  check_lines();
}

namespace {

// Text that is shown as it stands: glyphs and the teletype controls.
void text(std::string_view t) {
  Kit& k = kit();
  if (std::memchr(t.data(), 7, t.size())) k.bell = true;
  k.shadow.write(t);
  plain(t);
}

class PrintSink : public ColourSink {
 public:
  void text(std::string_view run) override { od::text(run); }
  void attribute(int attr) override { kit().shadow.set_attr(attr); }
};

}  // namespace

}  // namespace od

using od::kit;

void od_printf(const char* format, ...) {
  od::ensure_started();
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  od::PrintSink sink;
  od::apply_colour_codes(buffer, od_control.colour_names, od_control.colour_delimiter, od_control.colour_char, sink);
  od::changed();
}

void od_disp_str(const char* text) {
  od::ensure_started();
  if (!text) return;
  od::text(text);
  od::changed();
}

void od_putch(int c) {
  od::ensure_started();
  char ch = static_cast<char>(c);
  od::text(std::string_view(&ch, 1));
  od::changed();
}

void od_repeat(char c, unsigned char times) {
  od::ensure_started();
  std::string run(times, c);
  od::text(run);
  od::changed();
}

void od_disp(const char* buffer, int size, bool) {
  od::ensure_started();
  if (!buffer || size <= 0) return;
  od::text(std::string_view(buffer, static_cast<size_t>(size)));
  od::changed();
}

void od_disp_emu(const char* text, bool) {
  od::ensure_started();
  if (!text) return;
  od::Kit& k = kit();
  k.emu_parser.feed(text, k.shadow);
  od::plain_emu(text);
  od::changed();
}

void od_set_cursor(int row, int col) {
  od::ensure_started();
  od::Kit& k = kit();
  if (row < 1 || col < 1) return;
  if (row != k.shadow.row()) od::plain("\r\n");
  k.shadow.move(row, col);
  od::changed();
}

void od_get_cursor(int* row, int* col) {
  od::ensure_started();
  const od::Shadow& shadow = kit().shadow;
  if (row) *row = shadow.row();
  if (col) *col = shadow.pending_wrap() ? od::kCols + 1 : shadow.col();
}

void od_clr_scr() {
  od::ensure_started();
  kit().shadow.clear();
  od::plain("\f");
  od::changed();
}

void od_clr_line() {
  od::ensure_started();
  kit().shadow.clear_eol();
  od::changed();
}

void od_repaint() {
  od::ensure_started();
  od::Kit& k = kit();
  k.remote_encoder.repaint();
  k.console_encoder.repaint();
  od::changed();
}

void od_set_attrib(int attribute) {
  od::ensure_started();
  if (attribute < 0) return;
  kit().shadow.set_attr(attribute);
}
