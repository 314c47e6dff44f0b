/*
 * Takes an RLogin caller's bytes apart, in whatever pieces they arrive. RLoginStartupReader
 * collects the start-up and hands the bytes behind it to rest, the first input for RLoginStream,
 * which passes keys on and takes window sizes out. Both keep their place between calls, so a field
 * or message split over two reads is finished by the second.
 */
#include "serve/rlogin.h"

#include <sodium.h>

#include <cctype>

namespace serve {

RLoginStartupReader::State RLoginStartupReader::feed(std::string_view bytes, std::string& rest) {
  size_t i = 0;
  for (; i < bytes.size() && state_ == State::more; ++i) {
    char b = bytes[i];
    if (field_ < 0) {
      if (b != '\0') {
        why_ = "the start-up does not open with a NUL";
        state_ = State::bad;
        break;
      }
      field_ = 0;
      continue;
    }
    std::string& f = field_ == 0 ? startup_.client_user : field_ == 1 ? startup_.server_user : startup_.terminal;
    if (b == '\0') {
      if (++field_ == 3) state_ = State::done;
      continue;
    }
    size_t max = field_ == 2 ? kTerminalMax : kUserMax;
    // Tested before the byte is added: 64 bytes and a NUL pass, a 65th byte makes the start-up
    // bad.
    if (f.size() >= max) {
      static const char* const names[] = {"client user name", "server user name", "terminal type"};
      why_ = std::string("the ") + names[field_] + " runs past " + std::to_string(max) + " bytes without its NUL";
      state_ = State::bad;
      break;
    }
    f += b;
  }
  // i already stands past the last NUL, since ++i runs before the state is tested again.
  if (state_ == State::done) rest.append(bytes.substr(i));
  return state_;
}

void RLoginStartupReader::wipe() {
  for (std::string* s : {&startup_.client_user, &startup_.server_user, &startup_.terminal}) {
    // Overwritten before clear(), which resets the length but need not erase the bytes.
    if (!s->empty()) sodium_memzero(s->data(), s->size());
    s->clear();
  }
}

bool RLoginStream::feed(std::string_view bytes, std::string& data) {
  static constexpr char kMagic[] = {'\xff', '\xff', 's', 's'};
  constexpr size_t kMessage = 12;
  bool window = false;
  std::string in = held_;
  in.append(bytes);
  held_.clear();
  size_t i = 0;
  while (i < in.size()) {
    if (in[i] != '\xff') {
      data += in[i++];
      continue;
    }
    // A possible control message: its first bytes must match the magic.
    size_t n = 0;
    while (n < 4 && i + n < in.size() && in[i + n] == kMagic[n]) ++n;
    if (i + n == in.size() && n < 4) {
      // The bytes so far begin the magic: they are kept until more arrive.
      held_ = in.substr(i);
      break;
    }
    // One byte goes through, as a message may begin at the next: in FF FF FF 's' 's' the match
    // fails from the first FF and succeeds from the second.
    if (n < 4) {
      data += in[i++];
      continue;
    }
    if (in.size() - i < kMessage) {
      held_ = in.substr(i);
      break;
    }
    auto word = [&](size_t at) {
      return (static_cast<unsigned char>(in[i + at]) << 8) | static_cast<unsigned char>(in[i + at + 1]);
    };
    rows_ = word(4);
    cols_ = word(6);
    window = true;
    i += kMessage;
  }
  return window;
}

TerminalCharset charset_of_terminal(const std::string& terminal) {
  std::string t;
  // Without a slash the whole name is kept; "ANSI-BBS/38400" becomes "ansi-bbs".
  for (char c : terminal.substr(0, terminal.find('/'))) t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (t.find("utf-8") != std::string::npos || t.find("utf8") != std::string::npos) return TerminalCharset::utf8;
  static const char* const bbs[] = {"ansi", "ansi-bbs", "pc-ansi", "pcansi", "ansi-bbs-cp437", "cp437",
                                    "ibmpc", "syncterm", "avatar", "ansi-256color-bbs"};
  for (const char* b : bbs)
    if (t == b) return TerminalCharset::cp437;
  if (t.find("cp437") != std::string::npos) return TerminalCharset::cp437;
  return TerminalCharset::unknown;
}

}  // namespace serve
