// ANSI-BBS: the escape sequences every BBS terminal knows. Attributes are
// changed by what differs only; bright and blink can only be switched off
// by a reset (SGR 0), which then rebuilds what stays.
#include <string>

#include "platform/door/cp437.h"
#include "platform/door/emulation.h"

namespace od {

// The PC has blue in bit 0 and red in bit 2, ANSI the reverse, so 1 becomes 4 and 4 becomes 1,
// while 2, 5 and 7 stay. The mask drops bright and blink, which attribute() sends as codes of
// their own.
int ansi_colour(int pc) {
  static const int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kMap[pc & 7];
}

unsigned char safe_glyph(unsigned char ch) {
  switch (ch) {
    case 0: return ' ';
    case 7: return 0xF9;    // • as ∙
    case 8: return 0xDB;    // ◘ as █
    case 9: return 'o';     // ○
    case 10: return 0xDB;   // ◙ as █
    case 13: return 14;     // ♪ as ♫
    case 27: return '<';    // ←
    default: return ch;
  }
}

namespace {

void number(std::string& out, int n) { out += std::to_string(n); }

class AnsiCodes : public Codes {
 public:
  void position(std::string& out, int row, int col) const override {
    out += "\x1b[";
    // Both numbers default to 1 in the terminal, so the top left corner is just ESC[H and row 5,
    // column 1 is ESC[5H.
    if (row != 1 || col != 1) {
      number(out, row);
      if (col != 1) {
        out += ';';
        number(out, col);
      }
    }
    out += 'H';
  }
  void up(std::string& out, int n) const override { move(out, n, 'A'); }
  void down(std::string& out, int n) const override { move(out, n, 'B'); }
  void right(std::string& out, int n) const override { move(out, n, 'C'); }
  void left(std::string& out, int n) const override { move(out, n, 'D'); }

  void attribute(std::string& out, int from, bool known, int to) const override {
    if (known && from == to) return;
    // After SGR 0 the terminal shows white on black, so only a foreground other than 7 and a
    // background other than 0 are named. Attribute 0x1E (bright yellow on blue) gives
    // ESC[0;1;33;44m.
    std::string reset = "\x1b[0";
    if (to & 8) reset += ";1";
    if (to & 128) reset += ";5";
    if ((to & 7) != 7) reset += ";3" + std::to_string(ansi_colour(to));
    if (((to >> 4) & 7) != 0) reset += ";4" + std::to_string(ansi_colour(to >> 4));
    reset += 'm';
    bool need_reset = !known || ((from & 8) && !(to & 8)) || ((from & 128) && !(to & 128));
    if (!need_reset) {
      std::string inc = "\x1b[";
      auto add = [&inc](const std::string& p) {
        // The two characters of ESC[ are already there; anything longer means a parameter went
        // before and needs a separator.
        if (inc.size() > 2) inc += ';';
        inc += p;
      };
      if ((to & 8) && !(from & 8)) add("1");
      if ((to & 128) && !(from & 128)) add("5");
      if ((to & 7) != (from & 7)) add("3" + std::to_string(ansi_colour(to)));
      if (((to >> 4) & 7) != ((from >> 4) & 7)) add("4" + std::to_string(ansi_colour(to >> 4)));
      inc += 'm';
      // The shorter form wins. From 0x12 to 0x07 the changes alone are ESC[37;40m, eight bytes,
      // while the reset is ESC[0m, four bytes, so the reset is sent.
      if (inc.size() <= reset.size()) {
        out += inc;
        return;
      }
    }
    out += reset;
  }
  void clear_eol(std::string& out) const override { out += "\x1b[K"; }
  bool clear_screen(std::string& out, int) const override {
    out += "\x1b[2J";
    return true;
  }
  int attribute_after_clear() const override { return -1; }
  bool repeat(std::string&, unsigned char, int, bool) const override { return false; }
  void glyph(std::string& out, unsigned char ch, bool utf8) const override {
    if (utf8)
      append_utf8_glyph(out, ch);
    else
      out += static_cast<char>(safe_glyph(ch));
  }

 private:
  static void move(std::string& out, int n, char final) {
    out += "\x1b[";
    // A count of 1 is the terminal's default and is left out to save a byte.
    if (n != 1) number(out, n);
    out += final;
  }
};

}  // namespace

const Codes& ansi_codes() {
  // Never destroyed: the kit still encodes at the program's end, after
  // statics made later than its exit handler are gone.
  static const AnsiCodes* codes = new AnsiCodes;
  return *codes;
}

}  // namespace od
