/*
 * Feeds byte strings to two stateful decoders and compares what comes out. KeyDecoder turns
 * terminal bytes into key codes and holds back an Escape until more bytes or a later tick settle
 * what it is. TelnetFilter takes telnet commands out of the data and keeps the latest window size
 * reported. Both append to a container the caller owns and carry unfinished input from one feed to
 * the next, so a test needs one object for all the reads of a stream. Time is passed in as
 * milliseconds, so nothing here sleeps.
 */
#include "platform/door/keys.h"
#include "platform/door/telnet_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Everything arrives at time 0 and a single tick follows, which releases an Escape still held as
// key 27. The default of 1000 ms has to stay at or above kEscapeWaitMs, or the lone Escape case
// would return no key.
std::vector<int> decode(const std::string& bytes, long wait_after_ms = 1000) {
  od::KeyDecoder d;
  std::vector<int> keys;
  d.feed(bytes, 0, keys);
  d.tick(wait_after_ms, keys);
  return keys;
}

struct Case {
  std::string bytes;
  std::vector<int> keys;
};

// Arrows, Home, End and the page keys come out as the digits at their keypad places, so Up gives
// '8' and Home '7'. CR and LF in either order make one Enter, but two CRs make two. An unknown
// sequence has to be swallowed whole, or its tail would show up as typed letters.
TEST(KeyDecoder, SequencesBecomeKeypadDigitsAndEnterIsOneKey) {
  const Case cases[] = {
      {"abc", {'a', 'b', 'c'}},
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {'8', '2', '6', '4'}},
      {"\x1bOA\x1bOB\x1bOC\x1bOD", {'8', '2', '6', '4'}},
      {"\x1b[H\x1b[1~\x1b[7~", {'7', '7', '7'}},
      {"\x1b[F\x1b[4~\x1b[K", {'1', '1', '1'}},
      {"\x1b[5~\x1b[6~", {'9', '3'}},
      {"\x1bOP\x1b[15~\x1b[[A", {od::kKeyF1, od::kKeyF1 + 4, od::kKeyF1}},
      {"\x1b[2~\x1b[3~x", {'x'}},  // Insert and Delete mean nothing
      {"\r", {'\r'}},
      {"\n", {'\r'}},
      {"\r\n", {'\r'}},
      {"\n\r", {'\r'}},
      {std::string("\r\0", 2), {'\r'}},
      {"\r\r", {'\r', '\r'}},
      {"\r\n\r\n", {'\r', '\r'}},
      {"\x1b", {27}},              // a lone Escape, once the wait is over
      {"\x1bx", {27, 'x'}},        // Escape then a key
      {"\x1b\x1b[A", {27, '8'}},
      {"\x1b[1;5A", {}},           // a modified arrow is not a step
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << "bytes: " << testing::PrintToString(c.bytes);
}

// The wait runs from the Escape's own arrival: the second one comes at 100, so it is due at 100 +
// kEscapeWaitMs. Half the wait must release nothing, or a slow line would split an arrow into
// Escape, '[' and 'A'.
TEST(KeyDecoder, EscapeWaitsForTheRestOfASequence) {
  od::KeyDecoder d;
  std::vector<int> keys;
  d.feed("\x1b", 0, keys);
  d.tick(od::KeyDecoder::kEscapeWaitMs / 2, keys);
  EXPECT_TRUE(keys.empty());
  d.feed("[A", 60, keys);  // the rest arrives in a second read
  EXPECT_EQ(keys, std::vector<int>{'8'});
  d.feed("\x1b", 100, keys);
  d.tick(100 + od::KeyDecoder::kEscapeWaitMs, keys);
  EXPECT_EQ(keys, (std::vector<int>{'8', 27}));
}

// The decoder has to remember the CR across feeds to drop the LF. The 'z' shows that only the LF
// is swallowed, not whatever key comes next.
TEST(KeyDecoder, EnterPairSplitOverReadsIsOneKey) {
  od::KeyDecoder d;
  std::vector<int> keys;
  d.feed("\r", 0, keys);
  d.feed("\n", 5, keys);
  d.feed("z", 6, keys);
  EXPECT_EQ(keys, (std::vector<int>{'\r', 'z'}));
}

// The literals are split before a letter such as 'b' because a hex escape would take it as another
// digit. Inputs holding a NUL give their length, since a plain literal would end there.
TEST(Telnet, CommandsAreTakenOutOfTheKeys) {
  const std::pair<std::string, std::string> cases[] = {
      {"ab", "ab"},
      {"a\xff\xfb\x01" "b", "ab"},                        // IAC WILL ECHO
      {"\xff\xfd\x03" "c\xff\xfe\x22", "c"},              // IAC DO, IAC DONT
      {std::string("\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0" "d", 10), "d"},  // NAWS subnegotiation
      {"\xff\xff", "\xff"},                               // a data byte 255
      {"\xff\xf1" "e", "e"},                              // NOP
  };
  for (const auto& [in, out] : cases) {
    od::TelnetFilter f;
    std::string data;
    f.feed(in, data);
    EXPECT_EQ(data, out) << testing::PrintToString(in);
  }
}

// The cuts fall after IAC and again after the verb, so the filter must resume from either state.
TEST(Telnet, CommandSplitOverReadsIsStillTakenOut) {
  od::TelnetFilter f;
  std::string data;
  f.feed("x\xff", data);
  f.feed("\xfb", data);
  f.feed("\x01y", data);
  EXPECT_EQ(data, "xy");
}

// The window-size reports a host passes on: kept in whole reports only, a
// 255 sent doubled, a report cut over reads or overlong taken as none.
TEST(Telnet, WindowSizeReportsAreKept) {
  struct Case {
    std::vector<std::string> reads;
    int width, height;
    unsigned long reports;
    std::string data;
  } cases[] = {
      {{std::string("\xff\xfa\x1f\x00\x3c\x00\x14\xff\xf0", 9)}, 60, 20, 1, ""},
      {{std::string("k\xff\xfa\x1f\x00", 5), std::string("\x50\x00", 2), std::string("\x18\xff\xf0m", 4)}, 80, 24, 1,
       "km"},
      {{std::string("\xff\xfa\x1f\x01\xff\xff\x00\x32\xff\xf0", 10)}, 511, 50, 1, ""},
      {{std::string("\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0", 9), std::string("\xff\xfa\x1f\x00\x84\x00\x2b\xff\xf0", 9)},
       132, 43, 2, ""},
      {{std::string("\xff\xfa\x1f\x00\x50\xff\xf0", 7)}, 0, 0, 0, ""},  // too short
      {{std::string("\xff\xfa\x1f") + std::string(100, '\x01') + "\xff\xf0z"}, 0, 0, 0, "z"},  // overlong
      {{std::string("\xff\xfa\x18\x00" "ANSI\xff\xf0", 10)}, 0, 0, 0, ""},  // another option
  };
  // Each size is high byte times 256 plus low byte, after a doubled 255 is folded: 1, 255, 255
  // gives 1 * 256 + 255 = 511. With two reports the later size stands and the count is 2.
  for (const Case& c : cases) {
    od::TelnetFilter f;
    std::string data;
    for (const std::string& r : c.reads) f.feed(r, data);
    EXPECT_EQ(f.width(), c.width) << testing::PrintToString(c.reads);
    EXPECT_EQ(f.height(), c.height) << testing::PrintToString(c.reads);
    EXPECT_EQ(f.size_reports(), c.reports) << testing::PrintToString(c.reads);
    EXPECT_EQ(data, c.data) << testing::PrintToString(c.reads);
  }
}

TEST(Telnet, DataByte255IsDoubledGoingOut) {
  std::string wire;
  od::telnet::escape("a\xff" "b", wire);
  EXPECT_EQ(wire, "a\xff\xff" "b");
}

}  // namespace
