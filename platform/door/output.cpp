// Output operations: each changes the shadow screen, then the changes go
// out to the caller's line and the sysop's console.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/door/colour.h"
#include "platform/door/kit.h"
#include "platform/door/od.h"

namespace od {

void plain(std::string_view text) {
  Kit& k = kit();
  if (k.remote.open() && k.remote_emulation == Emulation::plain) k.plain_pending.append(text);
}

void flush(bool to_remote, bool to_console) {
  Kit& k = kit();
  if (!k.started) return;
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
  od::flush();
}

void od_disp_str(const char* text) {
  od::ensure_started();
  if (!text) return;
  od::text(text);
  od::flush();
}

void od_putch(int c) {
  od::ensure_started();
  char ch = static_cast<char>(c);
  od::text(std::string_view(&ch, 1));
  od::flush();
}

void od_repeat(char c, unsigned char times) {
  od::ensure_started();
  std::string run(times, c);
  od::text(run);
  od::flush();
}

void od_disp(const char* buffer, int size, bool local_echo) {
  od::ensure_started();
  if (!buffer || size <= 0) return;
  od::text(std::string_view(buffer, static_cast<size_t>(size)));
  od::flush(true, local_echo);
}

void od_disp_emu(const char* text, bool remote) {
  od::ensure_started();
  if (!text) return;
  od::Kit& k = kit();
  k.emu_parser.feed(text, k.shadow);
  if (k.remote_emulation == od::Emulation::plain) {
    // A teletype caller gets the text without the codes.
    std::string bare;
    bool esc = false;
    for (const char* p = text; *p; ++p) {
      if (esc) {
        if ((*p >= '@' && *p <= '~') && *p != '[') esc = false;
        continue;
      }
      if (*p == 27) esc = true;
      else bare += *p;
    }
    od::plain(bare);
  }
  od::flush(remote, true);
}

void od_set_cursor(int row, int col) {
  od::ensure_started();
  od::Kit& k = kit();
  if (row < 1 || col < 1) return;
  if (row != k.shadow.row()) od::plain("\r\n");
  k.shadow.move(row, col);
  od::flush();
}

void od_clr_scr() {
  od::ensure_started();
  kit().shadow.clear();
  od::plain("\f");
  od::flush();
}

void od_clr_line() {
  od::ensure_started();
  kit().shadow.clear_eol();
  od::flush();
}

void od_set_attrib(int attribute) {
  od::ensure_started();
  if (attribute < 0) return;
  kit().shadow.set_attr(attribute);
}
