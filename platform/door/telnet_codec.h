// The telnet protocol's framing, for every end of a telnet line: the kit on
// a socket the BBS hands over, the host that holds a caller's connection,
// the tests' callers. What arrives is split into data and commands, a data
// byte 255 going out is doubled. What a command means (which options an end
// agrees to, what a sub-negotiation says) is the caller's to decide; only
// the window-size report, which every end reads alike, is read here.
//
// How arriving bytes are read:
//  - IAC IAC is a data byte 255, outside a sub-negotiation and inside it;
//  - IAC WILL, WONT, DO or DONT takes the next byte as its option; IAC SB
//    opens a sub-negotiation, its first byte the option, closed by IAC SE;
//    IAC with any other byte is a command of its own (NOP, AYT, GA, and
//    bytes telnet does not name, passed on all the same);
//  - inside a sub-negotiation an IAC followed by neither IAC nor SE is
//    dropped with that byte, and the sub-negotiation goes on; an empty one
//    (IAC SB IAC SE) says nothing and is dropped;
//  - a command or a sub-negotiation cut over reads is finished by the next;
//  - CR NUL and CR LF are left in the data as they came: the key decoder
//    makes each one Enter;
//  - a sub-negotiation of more than kSubLimit bytes (its option counted)
//    is kept to its first kSubLimit and marked cut.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace od::telnet {

inline constexpr unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, NOP = 241,
                               SE = 240;
// The options (ECHO and its kin are not spelt so: termios.h has macros of
// those names).
inline constexpr unsigned char kBinary = 0, kEcho = 1, kSuppressGoAhead = 3, kTerminalType = 24, kWindowSize = 31;
inline constexpr size_t kSubLimit = 512;

struct Command {
  Command() = default;
  explicit Command(unsigned char v, unsigned char o = 0, std::string s = {}, bool c = false)
      : verb(v), option(o), sub(std::move(s)), cut(c) {}
  unsigned char verb = 0;    // WILL, WONT, DO, DONT, SB, or a command of its own
  unsigned char option = 0;  // WILL to DONT and SB: the option; 0 otherwise
  std::string sub;           // SB: the bytes after the option, IAC IAC read as one 255
  bool cut = false;          // SB: longer than kSubLimit, `sub` holds its start
  bool operator==(const Command&) const = default;
};

class Decoder {
 public:
  // Data bytes are appended to data, commands to commands, in the order
  // they came; what `in` ends in the middle of waits for the next feed.
  void feed(std::string_view in, std::string& data, std::vector<Command>& commands);
  // A sub-negotiation (the one open now or an earlier one) ran past
  // kSubLimit.
  bool overflowed() const { return overflowed_; }

 private:
  void sub_byte(unsigned char c);
  void end_sub(std::vector<Command>& commands);
  enum class State { data, command, option, sub, sub_command } state_ = State::data;
  Command command_;
  bool has_option_ = false;  // the open sub-negotiation's option came
  bool overflowed_ = false;
};

// Data on its way out: a byte 255 sent twice.
void escape(std::string_view data, std::string& wire);
// IAC verb option.
std::string command(unsigned char verb, unsigned char option);
// IAC SB option bytes IAC SE, a 255 among the bytes sent twice.
std::string subnegotiation(unsigned char option, std::string_view bytes);
// The window-size report (NAWS) of a window cols wide and rows high.
std::string window_size_report(int cols, int rows);
// The window a command reports: a whole NAWS sub-negotiation of exactly
// four bytes (width, then height, each high byte first); false for any
// other command.
bool window_size(const Command& c, int& cols, int& rows);

}  // namespace od::telnet

namespace od {

// The telnet framing of the kit's socket line: commands are taken out of
// what arrives, and the caller's window-size reports are kept (the host
// that holds the caller's connection may pass the caller's reports on).
class TelnetFilter {
 public:
  void feed(std::string_view in, std::string& data);

  int width() const { return width_; }  // 0 until a report came
  int height() const { return height_; }
  // How many window-size reports have come: a change of it is a new one.
  unsigned long size_reports() const { return size_reports_; }

 private:
  telnet::Decoder decoder_;
  std::vector<telnet::Command> commands_;
  int width_ = 0, height_ = 0;
  unsigned long size_reports_ = 0;
};

}  // namespace od
