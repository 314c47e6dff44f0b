// AVATAR/0, translated into the ANSI-BBS stream the decoder already knows.
// ^L clears the screen, homes the cursor and sets attribute 3 (cyan on
// black), the level's default, as an AVATAR terminal does. An attribute byte
// with bit 7 set also turns blink on (senders that mask it and send ^V^B
// instead read the same). ANSI sequences in the stream pass through; a ^V
// command that level 0 does not have is dropped with its code byte.
#include "tests/harness/decoder.h"

namespace harness {

void Decoder::feed_avatar(std::string_view bytes) {
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    switch (avatar_) {
      case Avatar::none:
        if (b == 0x0C) {
          pen_ = Pen{.fg = 3};
          emit_pen();
          out_ += "\x1b[2J\x1b[H";
        } else if (b == 0x19) {
          avatar_ = Avatar::repeat_char;
        } else if (b == 0x16) {
          avatar_ = Avatar::command;
        } else {
          put(b, false);
        }
        break;
      case Avatar::repeat_char:
        avatar_arg_ = b;
        avatar_ = Avatar::repeat_count;
        break;
      case Avatar::repeat_count:
        for (int i = 0; i < b; ++i) put(avatar_arg_, false);
        avatar_ = Avatar::none;
        break;
      case Avatar::command:
        avatar_ = Avatar::none;
        switch (b) {
          case 0x01: avatar_ = Avatar::attribute; break;
          case 0x02: pen_.blink = true; emit_pen(); break;
          case 0x03: out_ += "\x1b[A"; break;
          case 0x04: out_ += "\x1b[B"; break;
          case 0x05: out_ += "\x1b[D"; break;
          case 0x06: out_ += "\x1b[C"; break;
          case 0x07: out_ += "\x1b[K"; break;
          case 0x08: avatar_ = Avatar::row; break;
          default: break;
        }
        break;
      case Avatar::attribute:
        pen_ = Pen{.fg = b & 15, .bg = (b >> 4) & 7, .blink = (b & 0x80) != 0};
        emit_pen();
        avatar_ = Avatar::none;
        break;
      case Avatar::row:
        avatar_arg_ = b;
        avatar_ = Avatar::col;
        break;
      case Avatar::col:
        out_ += "\x1b[" + std::to_string(avatar_arg_) + ";" + std::to_string(b) + "H";
        avatar_ = Avatar::none;
        break;
    }
  }
  flush();
}

}  // namespace harness
