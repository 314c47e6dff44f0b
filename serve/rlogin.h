// RLogin (RFC 1282) as a board's software speaks it to a door server. The
// client opens with a NUL, then the client user name, the server user name
// and the terminal type with its speed ("ansi-bbs/38400"), each ended by a
// NUL; the server answers one NUL and the line is the caller's 8-bit stream
// from then on. The server asks for the window's size with the urgent byte
// 0x80; the client then sends it in the stream, on every change too, as the
// control message FF FF 's' 's' rows cols xpixels ypixels (two bytes each,
// network order).
#pragma once

#include <string>
#include <string_view>

namespace serve {

struct RLoginStartup {
  std::string client_user, server_user, terminal;
};

class RLoginStartupReader {
 public:
  static constexpr size_t kUserMax = 64;      // a user name field's bytes, its NUL not counted
  static constexpr size_t kTerminalMax = 64;  // the terminal type and speed

  enum class State { more, done, bad };
  // Takes the line's bytes; once done, the bytes after the start-up (the
  // caller's first keys) are in rest. bad: why says what was wrong.
  State feed(std::string_view bytes, std::string& rest);
  const RLoginStartup& startup() const { return startup_; }
  const std::string& why() const { return why_; }
  // Wipes the fields (the secret is one of them).
  void wipe();
  ~RLoginStartupReader() { wipe(); }

 private:
  int field_ = -1;  // -1: the opening NUL; 0, 1, 2: the fields
  State state_ = State::more;
  RLoginStartup startup_;
  std::string why_;
};

// The caller's stream after the start-up: window-change messages are taken
// out of it.
class RLoginStream {
 public:
  // Appends the caller's bytes to data; true when a window-change message
  // came (cols and rows then hold the latest).
  bool feed(std::string_view bytes, std::string& data);
  int cols() const { return cols_; }
  int rows() const { return rows_; }
  // A size came that the game has not been told of; told() marks it told.
  bool untold() const { return cols_ > 0 && rows_ > 0 && (cols_ != told_cols_ || rows_ != told_rows_); }
  void told() { told_cols_ = cols_, told_rows_ = rows_; }

 private:
  std::string held_;  // the beginning of what may be a control message
  int cols_ = 0, rows_ = 0;
  int told_cols_ = 0, told_rows_ = 0;
};

enum class TerminalCharset { cp437, utf8, unknown };
// What the terminal type of the start-up says of the character set: a
// name with "utf-8" or "utf8" in it is UTF-8; the BBS terminals' names
// (ansi, ansi-bbs, pc-ansi, cp437, syncterm, avatar and the like) are
// CP437; any other says nothing.
TerminalCharset charset_of_terminal(const std::string& terminal);

// The urgent byte that asks the client for its window's size.
inline constexpr char kRLoginWindowRequest = '\x80';

}  // namespace serve
