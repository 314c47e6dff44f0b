// The control codes of one terminal emulation: how to move the cursor, set
// an attribute, clear, and show a glyph. The encoder picks among what these
// offer by length; each emulation lives in its own file.
#pragma once

#include <string>

namespace od {

enum class Emulation { plain, ansi, avatar };

class Codes {
 public:
  virtual ~Codes() = default;
  virtual void position(std::string& out, int row, int col) const = 0;
  // Relative moves; n >= 1.
  virtual void up(std::string& out, int n) const = 0;
  virtual void down(std::string& out, int n) const = 0;
  virtual void left(std::string& out, int n) const = 0;
  virtual void right(std::string& out, int n) const = 0;
  // From the attribute the terminal has (known false: unknown) to attr.
  virtual void attribute(std::string& out, int from, bool known, int to) const = 0;
  virtual void clear_eol(std::string& out) const = 0;
  // Whole-screen clear in the current attribute; false when this emulation
  // cannot clear to that background (the encoder then clears row by row).
  virtual bool clear_screen(std::string& out, int attr) const = 0;
  // The attribute a clear leaves set; -1 when it is the one before.
  virtual int attribute_after_clear() const = 0;
  // n copies of a glyph; false when the emulation has no repeat.
  virtual bool repeat(std::string& out, unsigned char ch, int n, bool utf8) const = 0;
  // One glyph; control bytes the terminal would act on are shown another way.
  virtual void glyph(std::string& out, unsigned char ch, bool utf8) const = 0;
};

const Codes& ansi_codes();
const Codes& avatar_codes();

// The PC's colour numbers in ANSI order.
int ansi_colour(int pc);
// A stand-in for a glyph whose byte a terminal would take as a control.
unsigned char safe_glyph(unsigned char ch);

}  // namespace od
