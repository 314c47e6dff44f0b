// The telnet codec on its own: every case read whole, a byte at a time and
// cut in two at every byte, with the same data and commands each way.
#include "platform/door/telnet_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace od::telnet {

// Commands in a failure's message.
void PrintTo(const Command& c, std::ostream* os) {
  *os << "{verb " << int{c.verb} << ", option " << int{c.option} << ", sub " << testing::PrintToString(c.sub)
      << (c.cut ? ", cut}" : "}");
}

}  // namespace od::telnet

namespace {

using od::telnet::Command;
using od::telnet::Decoder;
using od::telnet::kSubLimit;

// Telnet's command bytes, as its protocol numbers them.
constexpr unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, NOP = 241, SE = 240;

// Takes numbers instead of a literal so that a 0 stays in the string and no hex escape can run
// into the next character.
std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

struct Decoded {
  std::string data;
  std::vector<Command> commands;
  bool overflowed = false;
};

// One decoder serves all the reads, and data and commands gather in the same output, so the result
// does not depend on where the reads were cut. The overflow flag is asked for after the last read.
Decoded decode(const std::vector<std::string>& reads) {
  Decoder d;
  Decoded out;
  for (const std::string& r : reads) d.feed(r, out.data, out.commands);
  out.overflowed = d.overflowed();
  return out;
}

TEST(TelnetCodec, ReadsTheSameWholeByteByByteAndCutAnywhere) {
  // The option byte counts towards kSubLimit, so at most kSubLimit - 1 bytes of payload are kept.
  // The 600 here must stay above that for the case to overflow. The 'z' proves that the decoder
  // still finds the closing IAC SE and returns to plain data.
  const std::string overlong = bytes({IAC, SB, 24}) + std::string(600, 'x') + bytes({IAC, SE}) + "z";
  struct Case {
    const char* what;
    std::string in;
    std::string data;
    std::vector<Command> commands;
    bool overflowed;
  } cases[] = {
      {"data alone", "abc", "abc", {}, false},
      {"IAC IAC is a data byte 255", "a" + bytes({IAC, IAC}) + "b", "a\xff" "b", {}, false},
      {"option commands",
       "a" + bytes({IAC, WILL, 1, IAC, DO, 3}) + "b" + bytes({IAC, WONT, 31, IAC, DONT, 34}),
       "ab",
       {Command{WILL, 1}, Command{DO, 3}, Command{WONT, 31}, Command{DONT, 34}},
       false},
      {"commands of their own, named or not", bytes({IAC, NOP}) + "e" + bytes({IAC, 200, IAC, SE}), "e",
       {Command{NOP}, Command{200}, Command{SE}}, false},
      {"a sub-negotiation", bytes({IAC, SB, 31, 0, 80, 0, 24, IAC, SE}) + "d", "d",
       {Command{SB, 31, bytes({0, 80, 0, 24})}}, false},
      {"IAC IAC inside a sub-negotiation", bytes({IAC, SB, 31, 1, IAC, IAC, 0, 50, IAC, SE}), "",
       {Command{SB, 31, bytes({1, 255, 0, 50})}}, false},
      {"another command inside a sub-negotiation is dropped",
       bytes({IAC, SB, 24, 0, 'A', IAC, NOP, 'B', IAC, SE}) + "f", "f", {Command{SB, 24, bytes({0, 'A', 'B'})}}, false},
      {"an empty sub-negotiation says nothing", bytes({IAC, SB, IAC, SE}) + "q", "q", {}, false},
      {"CR NUL and CR LF stay data", std::string("\r\0x\r\ny", 6), std::string("\r\0x\r\ny", 6), {}, false},
      {"an overlong sub-negotiation is cut", overlong, "z",
       {Command{SB, 24, std::string(kSubLimit - 1, 'x'), true}}, true},
      {"a sub-negotiation at the limit is whole",
       bytes({IAC, SB, 24}) + std::string(kSubLimit - 1, 'y') + bytes({IAC, SE}), "",
       {Command{SB, 24, std::string(kSubLimit - 1, 'y')}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The second entry starts empty and is filled with one-byte reads; the cuts in two follow.
    // "abc" is thus read in four ways: whole, as a, b, c, as a + bc, and as ab + c.
    std::vector<std::vector<std::string>> ways{{c.in}, {}};
    for (char b : c.in) ways[1].push_back(std::string(1, b));
    for (size_t cut = 1; cut < c.in.size(); ++cut) ways.push_back({c.in.substr(0, cut), c.in.substr(cut)});
    for (const auto& reads : ways) {
      // A new decoder for each way, so neither a half-read command nor the overflow flag leaks
      // into the next.
      const Decoded d = decode(reads);
      ASSERT_EQ(d.data, c.data) << reads.size() << " reads, the first of " << reads[0].size() << " bytes";
      ASSERT_EQ(d.commands, c.commands) << reads.size() << " reads, the first of " << reads[0].size() << " bytes";
      ASSERT_EQ(d.overflowed, c.overflowed);
    }
  }
}

// Only 255 is doubled, so 256 bytes become 257 and the wire ends in 254, 255, 255. Bytes 0, 10 and
// 13 must pass unchanged as well, and no byte may come back as a command.
TEST(TelnetCodec, EveryByteGoesOutSoThatItComesBackTheSame) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string wire;
  od::telnet::escape(all, wire);
  EXPECT_EQ(wire.size(), 257u);
  EXPECT_EQ(wire.substr(254), "\xfe\xff\xff");
  EXPECT_EQ(decode({wire}).data, all);
  EXPECT_TRUE(decode({wire}).commands.empty());
}

// A 255 is doubled wherever it falls in the four size bytes: 511 by 255 is 1, 255, 0, 255 and goes
// out as 1, 255, 255, 0, 255, 255. The commands in the table are already decoded, so their payload
// holds single 255s and must be exactly four bytes. A cut one is refused even when its length
// fits.
TEST(TelnetCodec, WindowSizeReportsGoOutAndAreReadBack) {
  EXPECT_EQ(od::telnet::window_size_report(80, 24), bytes({IAC, SB, 31, 0, 80, 0, 24, IAC, SE}));
  EXPECT_EQ(od::telnet::window_size_report(511, 255), bytes({IAC, SB, 31, 1, IAC, IAC, 0, IAC, IAC, IAC, SE}));
  struct Case {
    Command command;
    bool read;
    int cols, rows;
  } cases[] = {
      {Command{SB, 31, bytes({0, 132, 0, 43})}, true, 132, 43},
      {Command{SB, 31, bytes({1, 255, 0, 50})}, true, 511, 50},
      {Command{SB, 31, bytes({0, 80, 0})}, false, 0, 0},        // too short
      {Command{SB, 31, bytes({0, 80, 0, 24, 0})}, false, 0, 0},  // too long
      {Command{SB, 31, bytes({0, 80, 0, 24}), true}, false, 0, 0},
      {Command{SB, 24, bytes({0, 80, 0, 24})}, false, 0, 0},     // another option
      {Command{WILL, 31}, false, 0, 0},
  };
  for (const Case& c : cases) {
    // Both start at 0, so a refused command must not leave part of a size behind.
    int cols = 0, rows = 0;
    EXPECT_EQ(od::telnet::window_size(c.command, cols, rows), c.read) << testing::PrintToString(c.command);
    EXPECT_EQ(cols, c.cols);
    EXPECT_EQ(rows, c.rows);
  }
  // The widest value a report can carry: both width bytes are 255 and each is doubled on the wire,
  // then folded again by the decoder. The count is asserted first because the next lines index the
  // command.
  const Decoded back = decode({od::telnet::window_size_report(65535, 1)});
  ASSERT_EQ(back.commands.size(), 1u);
  int cols = 0, rows = 0;
  EXPECT_TRUE(od::telnet::window_size(back.commands[0], cols, rows));
  EXPECT_EQ(cols, 65535);
  EXPECT_EQ(rows, 1);
}

}  // namespace
