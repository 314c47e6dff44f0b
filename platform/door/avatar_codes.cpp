// AVATAR level 0: two- to four-byte commands after ^V, ^Y for runs, ^L to
// clear. ^L leaves the attribute at AVATAR's default (3) and clears to a
// black background only, so other backgrounds are cleared row by row.
#include <string>

#include "platform/door/cp437.h"
#include "platform/door/emulation.h"

namespace od {

namespace {

class AvatarCodes : public Codes {
 public:
  void position(std::string& out, int row, int col) const override {
    out += "\x16\x08";
    out += static_cast<char>(row);
    out += static_cast<char>(col);
  }
  void up(std::string& out, int n) const override { rep(out, n, '\x03'); }
  void down(std::string& out, int n) const override { rep(out, n, '\x04'); }
  void left(std::string& out, int n) const override { rep(out, n, '\x05'); }
  void right(std::string& out, int n) const override { rep(out, n, '\x06'); }
  void attribute(std::string& out, int from, bool known, int to) const override {
    if (known && from == to) return;
    // ^V^A takes the colours; blink has its own command.
    out += "\x16\x01";
    out += static_cast<char>(to & 0x7F);
    if (to & 0x80) out += "\x16\x02";
  }
  void clear_eol(std::string& out) const override { out += "\x16\x07"; }
  bool clear_screen(std::string& out, int attr) const override {
    if ((attr & 0xF0) != 0) return false;
    out += '\x0c';
    return true;
  }
  int attribute_after_clear() const override { return 3; }
  bool repeat(std::string& out, unsigned char ch, int n, bool utf8) const override {
    if (utf8 || n < 1 || n > 255) return false;
    out += '\x19';
    out += static_cast<char>(safe_glyph(ch));
    out += static_cast<char>(n);
    return true;
  }
  void glyph(std::string& out, unsigned char ch, bool utf8) const override {
    if (utf8) {
      append_utf8_glyph(out, ch);
    } else if (ch == 0x0C || ch == 0x16 || ch == 0x19) {
      // AVATAR's own command bytes: a repeat of one shows them as glyphs.
      out += '\x19';
      out += static_cast<char>(ch);
      out += '\x01';
    } else {
      out += static_cast<char>(safe_glyph(ch));
    }
  }

 private:
  static void rep(std::string& out, int n, char cmd) {
    for (int i = 0; i < n; ++i) {
      out += '\x16';
      out += cmd;
    }
  }
};

}  // namespace

const Codes& avatar_codes() {
  // Never destroyed: the kit still encodes at the program's end, after
  // statics made later than its exit handler are gone.
  static const AvatarCodes* codes = new AvatarCodes;
  return *codes;
}

}  // namespace od
