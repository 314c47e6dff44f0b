// The part of Screen that turns a program's bytes into what libvterm is fed.
//
// libvterm is a VT/xterm emulator; a caller's ANSI-BBS terminal differs from
// it in ways a screen test must see, so the stream is rewritten first:
//  - text bytes are code page 437 pictures, sent on as their UTF-8 (libvterm
//    runs in UTF-8 mode); only BEL, BS, TAB, LF and CR act as controls and NUL
//    shows nothing, as on a BBS terminal;
//  - the colours are the PC attribute's (foreground 0-15 with bold as the
//    bright bit, background 0-7, blink): SGR is interpreted here and libvterm
//    is given explicit colours, so that a cleared cell keeps the bright
//    foreground of the moment as ANSI.SYS does;
//  - ESC[2J also homes the cursor, ESC[s and ESC[u save and restore only the
//    position (ANSI.SYS), and OSC/DCS strings, which a BBS terminal does not
//    know, are dropped with their introducer (UTF-8 text keeps them).
// Everything else (moves, ESC[K, scroll regions, ...) is libvterm's own.
#pragma once

#include <string>
#include <string_view>

#include <vterm.h>

namespace harness {

// The PC attribute a BBS terminal draws with.
struct Pen {
  int fg = 7;  // 0-15
  int bg = 0;  // 0-7
  bool blink = false;
  bool reverse = false;  // SGR 7: drawn with foreground and background swapped
};

class Decoder {
 public:
  explicit Decoder(VTerm* vt) : vt_(vt) {}

  void feed(std::string_view bytes, bool utf8_text);  // ANSI-BBS / UTF-8 text
  void feed_avatar(std::string_view bytes);           // AVATAR/0, then as feed()
  const Pen& pen() const { return pen_; }             // the colours of the moment

 private:
  enum class Esc { none, esc, esc_intermediate, csi };
  enum class Avatar { none, repeat_char, repeat_count, command, attribute, row, col };

  void put(unsigned char b, bool utf8_text);
  void text(unsigned char b, bool utf8_text);
  void abort_sequence(unsigned char b, bool utf8_text);
  void finish_escape();
  void finish_csi();
  void apply_sgr(std::string_view params);
  void emit_pen();
  void flush();

  VTerm* vt_;
  std::string out_;  // what libvterm is fed, written at the end of each feed
  Esc esc_ = Esc::none;
  std::string seq_;  // the escape sequence being collected
  Pen pen_;
  Pen saved_pen_;    // for ESC 7 / ESC 8, which save the colours with the position
  Avatar avatar_ = Avatar::none;
  unsigned char avatar_arg_ = 0;
};

// PC colour c is ANSI colour kPcToAnsi[c & 7], and the other way round.
inline constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
inline constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace harness
