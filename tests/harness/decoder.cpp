#include "tests/harness/decoder.h"

#include <vector>

#include "tests/harness/screen.h"
#include "tests/harness/utf8.h"

namespace harness {
namespace {

// A sequence longer than this is noise, not a command: it is read to its
// final byte and dropped.
constexpr std::size_t kMaxSequence = 64;

constexpr bool is_bbs_control(unsigned char b) {
  return b == 0x07 || b == 0x08 || b == 0x09 || b == 0x0A || b == 0x0D;
}

std::vector<int> sgr_numbers(std::string_view params) {
  std::vector<int> out;
  int value = 0;
  for (char c : params) {
    if (c == ';' || c == ':') {
      out.push_back(value);
      value = 0;
    } else if (c >= '0' && c <= '9') {
      value = value > 9999 ? value : value * 10 + (c - '0');
    }
  }
  out.push_back(value);
  return out;
}

}  // namespace

void Decoder::feed(std::string_view bytes, bool utf8_text) {
  for (char c : bytes) put(static_cast<unsigned char>(c), utf8_text);
  flush();
}

void Decoder::flush() {
  if (!out_.empty()) vterm_input_write(vt_, out_.data(), out_.size());
  out_.clear();
}

void Decoder::text(unsigned char b, bool utf8_text) {
  if (utf8_text) {
    out_.push_back(static_cast<char>(b));
  } else if (is_bbs_control(b)) {
    out_.push_back(static_cast<char>(b));
  } else if (b != 0) {
    append_utf8(out_, cp437_to_unicode(b));
  }
}

// A byte that cannot continue the sequence: the terminal forgets the sequence
// and shows the byte.
void Decoder::abort_sequence(unsigned char b, bool utf8_text) {
  esc_ = Esc::none;
  seq_.clear();
  text(b, utf8_text);
}

void Decoder::put(unsigned char b, bool utf8_text) {
  if (esc_ != Esc::none) {
    if (b == 0x1B) {  // a new sequence starts over the unfinished one
      seq_.assign(1, '\x1b');
      esc_ = Esc::esc;
      return;
    }
    if (utf8_text && (b == 0x18 || b == 0x1A)) {  // CAN and SUB cancel it (VT)
      esc_ = Esc::none;
      seq_.clear();
      return;
    }
    // Controls inside a sequence act at once and the sequence goes on (VT
    // behaviour, which libvterm has too).
    if (b < 0x20 && (utf8_text || is_bbs_control(b))) {
      out_.push_back(static_cast<char>(b));
      return;
    }
    if (b < 0x20 || b > 0x7E) {
      abort_sequence(b, utf8_text);
      return;
    }
    if (seq_.size() >= kMaxSequence && b < 0x40) return;  // read to its end, then dropped
  }
  switch (esc_) {
    case Esc::none:
      if (b == 0x1B) {
        seq_.assign(1, '\x1b');
        esc_ = Esc::esc;
      } else {
        text(b, utf8_text);
      }
      return;
    case Esc::esc:
      if (b == '[') {
        seq_.push_back('[');
        esc_ = Esc::csi;
      } else if (b >= 0x20 && b <= 0x2F) {
        seq_.push_back(static_cast<char>(b));
        esc_ = Esc::esc_intermediate;
      } else if (b == ']' || b == 'P' || b == 'X' || b == '^' || b == '_') {
        // String commands (a window title, ...): a UTF-8 console's, which
        // libvterm reads to their end; a BBS terminal knows none of them.
        if (utf8_text) out_ += seq_ + static_cast<char>(b);
        esc_ = Esc::none;
        seq_.clear();
      } else {
        seq_.push_back(static_cast<char>(b));
        finish_escape();
      }
      return;
    case Esc::esc_intermediate:
      seq_.push_back(static_cast<char>(b));
      if (b >= 0x30) finish_escape();
      return;
    case Esc::csi:
      seq_.push_back(static_cast<char>(b));
      if (b >= 0x40) finish_csi();
      return;
  }
}

void Decoder::finish_escape() {
  esc_ = Esc::none;
  if (seq_.size() > kMaxSequence) {
    seq_.clear();
    return;
  }
  out_ += seq_;
  if (seq_ == "\x1b" "c") {
    pen_ = Pen{};
    saved_pen_ = Pen{};
  } else if (seq_ == "\x1b" "7") {
    saved_pen_ = pen_;
  } else if (seq_ == "\x1b" "8") {
    pen_ = saved_pen_;
    emit_pen();
  }
  seq_.clear();
}

void Decoder::finish_csi() {
  esc_ = Esc::none;
  std::string seq;
  seq.swap(seq_);
  if (seq.size() > kMaxSequence) return;
  const char final = seq.back();
  std::string_view body(seq);
  body = body.substr(2, body.size() - 3);
  const bool plain = body.find_first_not_of("0123456789;:") == std::string_view::npos;
  if (plain && final == 'm') {
    apply_sgr(body);
    emit_pen();
  } else if (plain && final == 'J' && body == "2") {
    out_ += seq;
    out_ += "\x1b[H";
  } else if (body.empty() && final == 's') {
    out_ += "\x1b" "7";
  } else if (body.empty() && final == 'u') {
    out_ += "\x1b" "8";
    emit_pen();  // ANSI.SYS restores the position only
  } else {
    out_ += seq;
  }
}

void Decoder::apply_sgr(std::string_view params) {
  const std::vector<int> n = sgr_numbers(params);
  for (std::size_t i = 0; i < n.size(); ++i) {
    const int p = n[i];
    if (p == 0) {
      pen_ = Pen{};
    } else if (p == 1) {
      pen_.fg |= 8;
    } else if (p == 22) {
      pen_.fg &= 7;
    } else if (p == 5 || p == 6) {
      pen_.blink = true;
    } else if (p == 25) {
      pen_.blink = false;
    } else if (p == 7) {
      pen_.reverse = true;
    } else if (p == 27) {
      pen_.reverse = false;
    } else if (p >= 30 && p <= 37) {
      pen_.fg = (pen_.fg & 8) | kAnsiToPc[p - 30];
    } else if (p == 39) {
      pen_.fg = (pen_.fg & 8) | 7;
    } else if (p >= 40 && p <= 47) {
      pen_.bg = kAnsiToPc[p - 40];
    } else if (p == 49) {
      pen_.bg = 0;
    } else if (p >= 90 && p <= 97) {
      pen_.fg = 8 | kAnsiToPc[p - 90];
    } else if (p >= 100 && p <= 107) {
      pen_.bg = kAnsiToPc[p - 100];  // a PC background has no bright half
    } else if ((p == 38 || p == 48) && i + 1 < n.size()) {
      // Extended colours: the first sixteen are the PC's; others are skipped.
      if (n[i + 1] == 5 && i + 2 < n.size()) {
        const int c = n[i + 2];
        if (c < 16) {
          const int pc = kAnsiToPc[c & 7] | (c & 8);
          if (p == 38) pen_.fg = pc;
          else pen_.bg = pc & 7;
        }
        i += 2;
      } else if (n[i + 1] == 2) {
        i += 4;
      }
    }
  }
}

// libvterm gets the whole attribute each time, in explicit colours, so its
// pen and ours cannot drift apart.
void Decoder::emit_pen() {
  int fg = pen_.fg;
  int bg = pen_.bg;
  if (pen_.reverse) {
    fg = pen_.bg | (pen_.fg & 8);
    bg = pen_.fg & 7;
  }
  out_ += "\x1b[0;";
  if (pen_.blink) out_ += "5;";
  out_ += fg >= 8 ? '9' : '3';
  out_ += static_cast<char>('0' + kPcToAnsi[fg & 7]);
  out_ += ";4";
  out_ += static_cast<char>('0' + kPcToAnsi[bg & 7]);
  out_ += 'm';
}

}  // namespace harness
