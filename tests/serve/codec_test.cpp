// The server's framing on its own: telnet, HTTP and WebSocket, and a UTF-8
// caller's keys.
#include <gtest/gtest.h>

#include "serve/charset.h"
#include "serve/sha1.h"
#include "serve/telnet.h"
#include "serve/websocket.h"

namespace {

using serve::TelnetCodec;
using serve::WebSocketDecoder;

// Builds a string from byte values, zeros included; a plain literal would end at its first NUL
// when turned into a string.
std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;

// Suppressing go-ahead (3) and binary (0) are agreed separately for each direction, so both appear
// as WILL and as DO. Echo is only offered, while window size and terminal type are only asked for.
TEST(TelnetCodec, GreetingAsksForServerEchoNoGoAheadBinaryWindowSizeAndTerminalType) {
  EXPECT_EQ(TelnetCodec::greeting(), bytes({IAC, WILL, 1, IAC, WILL, 3, IAC, DO, 3, IAC, WILL, 0, IAC, DO, 0,
                                            IAC, DO, 31, IAC, DO, 24}));
}

// A doubled IAC is one data byte 255. Answers to what the greeting proposed need no reply, and a
// repeated request for an unknown option gets a single refusal, so two ends cannot keep answering
// each other. The literals are split after "\xff" because a following "c" would be read as another
// hex digit.
TEST(TelnetCodec, CommandsLeaveTheDataAndUnaskedOptionsAreRefusedOnce) {
  struct Case {
    std::string in, data, reply;
  } cases[] = {
      {"ab" + bytes({IAC, IAC}) + "c", "ab\xff" "c", ""},
      {bytes({IAC, DO, 1, IAC, DO, 3, IAC, WILL, 31, IAC, WILL, 0}), "", ""},  // agreed: no answer
      {bytes({IAC, DO, 39, IAC, DO, 39}), "", bytes({IAC, WONT, 39})},
      {bytes({IAC, WILL, 39, IAC, WILL, 39}), "", bytes({IAC, DONT, 39})},
      {bytes({IAC, 241}) + "x" + bytes({IAC, SB, 39, 0, 'a', IAC, SE}) + "y", "xy", ""},
      // The terminal type is asked for once the client agrees to say it.
      {bytes({IAC, WILL, 24, IAC, WILL, 24}), "", bytes({IAC, SB, 24, 1, IAC, SE})},
      {"\r" + bytes({0}) + "z", std::string("\r\0z", 3), ""},  // CR NUL is the game's to read
  };
  for (const Case& c : cases) {
    // A codec remembers which options it has answered, so each case needs a fresh one.
    TelnetCodec codec;
    std::string data, reply;
    EXPECT_TRUE(codec.feed(c.in, data, reply));
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(reply, c.reply);
  }
}

TEST(TelnetCodec, WindowSizeArrivesInPiecesToo) {
  TelnetCodec codec;
  // The width is 0 x 256 + 132. The height's low byte is 255, which must be doubled inside a
  // sub-negotiation; read as a command, it would end the block too early.
  std::string data, reply, naws = bytes({IAC, SB, 31, 0, 132, 0, IAC, IAC, IAC, SE}) + "k";
  // One byte per call: the codec has to keep its place between reads, even between the two halves
  // of a doubled IAC.
  for (char c : naws) ASSERT_TRUE(codec.feed(std::string(1, c), data, reply));
  EXPECT_EQ(codec.width(), 132);
  EXPECT_EQ(codec.height(), 255);
  EXPECT_EQ(data, "k");
}

// The client chooses this text, so control characters are dropped and the length is cut to 40. The
// escape and the newline go, while the printable "[2J" stays. After option 24, a 0 means the name
// follows and a 1 is a request.
TEST(TelnetCodec, TerminalTypeIsKeptPrintableAndShort) {
  struct Case {
    std::string sub, terminal;
  } cases[] = {
      {bytes({24, 0}) + "ANSI", "ANSI"},
      {bytes({24, 0}) + "xterm\x1b[2J\n-256color", "xterm[2J-256color"},
      {bytes({24, 0}) + std::string(60, 'v'), std::string(40, 'v')},
      {bytes({24, 1}) + "ANSI", ""},  // a SEND from the client is no answer
  };
  for (const Case& c : cases) {
    TelnetCodec codec;
    std::string data, reply;
    ASSERT_TRUE(codec.feed(bytes({IAC, SB}) + c.sub + bytes({IAC, SE}), data, reply));
    EXPECT_EQ(codec.terminal(), c.terminal);
  }
}

TEST(TelnetCodec, EndlessSubNegotiationBreaksTheLine) {
  TelnetCodec codec;
  std::string data, reply;
  // The option byte and kSubLimit - 1 more make exactly kSubLimit, which is still accepted. The
  // ten that follow go past it and feed reports failure, so a block that never ends cannot grow
  // without bound.
  EXPECT_TRUE(codec.feed(bytes({IAC, SB, 24}) + std::string(TelnetCodec::kSubLimit - 1, 'x'), data, reply));
  EXPECT_FALSE(codec.feed(std::string(10, 'x'), data, reply));
  EXPECT_EQ(data, "");
}

TEST(TelnetCodec, ByteFfGoesTwice) {
  std::string wire;
  TelnetCodec::escape("a\xff" "b", wire);
  EXPECT_EQ(wire, "a\xff\xff" "b");
}

// The 1000 letters span 15 full blocks of 64 bytes and 40 more, so state must carry from block to
// block; "abc" and the empty input fit in one. The base64 cases cover both paddings, one "=" after
// two bytes and two after one.
TEST(Sha1, KnownDigestsAndTheWebSocketKeyOfRfc6455) {
  auto hex = [](std::string_view in) {
    auto d = serve::sha1(in);
    std::string out;
    for (unsigned char c : d) out += "0123456789abcdef"[c >> 4], out += "0123456789abcdef"[c & 15];
    return out;
  };
  EXPECT_EQ(hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(hex(std::string(1000, 'a')), "291e9a6c66994949b57ba5e650361e98fc36b1ba");
  EXPECT_EQ(serve::websocket_accept("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
  EXPECT_EQ(serve::base64("ab"), "YWI=");
  EXPECT_EQ(serve::base64("a"), "YQ==");
}

TEST(HttpRequest, HeadIsReadWithHeadersInLowerCase) {
  std::string buf = "GET /ws?x=1 HTTP/1.1\r\nHost: a\r\nUpgrade: WebSocket\r\nConnection: keep-alive, Upgrade\r\n"
                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\nrest";
  serve::HttpRequest r;
  ASSERT_EQ(serve::parse_request(buf, r), serve::Parse::done);
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.target, "/ws?x=1");
  EXPECT_EQ(r.header("host"), "a");
  // The parsed head is taken out of the buffer, and the bytes behind it stay for whoever reads
  // next.
  EXPECT_EQ(buf, "rest");
  // The upgrade must be recognised in spite of the mixed case of "WebSocket" and with "Upgrade" as
  // one item of a list.
  EXPECT_NE(serve::websocket_upgrade(r).find("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"),
            std::string::npos);
  // Header names are stored in lower case, so the key is erased under that spelling. Without it
  // there is no upgrade, which an empty answer reports.
  r.headers.erase("sec-websocket-key");
  EXPECT_EQ(serve::websocket_upgrade(r), "");
}

// A head without its blank line only needs more input, but 9000 bytes without an end are refused
// rather than collected further.
TEST(HttpRequest, BrokenOrEndlessHeadsAreBad) {
  struct Case {
    std::string in;
    serve::Parse want;
  } cases[] = {
      {"GET / HTTP/1.1\r\nHost: a\r\n", serve::Parse::more},
      {std::string(9000, 'a'), serve::Parse::bad},
      {"GET / HTTP/1.1\r\nno colon here\r\n\r\n", serve::Parse::bad},
      {"GET noslash HTTP/1.1\r\n\r\n", serve::Parse::bad},
      {"GARBAGE\r\n\r\n", serve::Parse::bad},
  };
  // The cases are not const because parse_request takes its input from the string it is given.
  for (Case& c : cases) {
    serve::HttpRequest r;
    EXPECT_EQ(serve::parse_request(c.in, r), c.want) << c.in.substr(0, 40);
  }
}

// A browser's frame: masked.
std::string client_frame(int first, std::string_view payload, size_t claimed = std::string::npos) {
  // `claimed` writes a length into the head that the payload does not have, so a huge frame can be
  // announced without building it.
  size_t n = claimed == std::string::npos ? payload.size() : claimed;
  std::string f(1, static_cast<char>(first));
  // The length has three forms: up to 125 in the second byte itself, 126 and two bytes, or 127 and
  // eight, high byte first. The 0x80 bit says that a mask follows.
  if (n < 126) {
    f += static_cast<char>(0x80 | n);
  } else if (n < 65536) {
    f += static_cast<char>(0x80 | 126);
    f += static_cast<char>(n >> 8);
    f += static_cast<char>(n & 255);
  } else {
    f += static_cast<char>(0x80 | 127);
    for (int i = 7; i >= 0; --i) f += static_cast<char>((static_cast<uint64_t>(n) >> (8 * i)) & 255);
  }
  const char mask[4] = {0x11, 0x22, 0x33, 0x44};
  f.append(mask, 4);
  // Each byte is combined by XOR with the mask bytes in turn, starting over every four.
  for (size_t i = 0; i < payload.size(); ++i) f += static_cast<char>(payload[i] ^ mask[i % 4]);
  return f;
}

TEST(WebSocket, MaskedMessagesAndFragmentsBecomeKeysAndPingsArePonged) {
  WebSocketDecoder d;
  std::string data, reply, why;
  // 0x82 is a complete message, 0x01 opens a fragmented one and 0x80 ends it. The ping 0x89 may
  // come between the fragments and must not disturb them. The first frame is 2 + 4 + 2 = 8 bytes
  // long, so the cut after 5 falls inside its mask.
  std::string in = client_frame(0x82, "ab") + client_frame(0x01, "c") + client_frame(0x89, "hi") +
                   client_frame(0x80, "d");
  // In two pieces, cut inside a frame.
  ASSERT_TRUE(d.feed(in.substr(0, 5), data, reply, why)) << why;
  ASSERT_TRUE(d.feed(in.substr(5), data, reply, why)) << why;
  EXPECT_EQ(data, "abcd");
  std::string pong;
  // A pong is opcode 10 and repeats the ping's payload.
  WebSocketDecoder::frame("hi", pong, 10);
  EXPECT_EQ(reply, pong);
}

TEST(WebSocket, BrokenOrOversizedFramesCloseTheLine) {
  // 1002 is a protocol error, 1009 too much data, 1000 a normal close. The announced 65537 bytes
  // are refused from the 14 bytes of head alone, 2 + 8 + 4. The two fragments are each within the
  // limit but come to 70000 together. A ping may carry at most 125 bytes. The browser's close
  // sends 3 x 256 + 232 = 1000.
  struct Case {
    const char* what;
    std::string in;
    int close_code;
  } cases[] = {
      {"unmasked", std::string("\x82\x02" "ab"), 1002},
      {"a frame over 64 KiB, known from its head", client_frame(0x82, "", 65537).substr(0, 14), 1009},
      {"a message over 64 KiB in fragments",
       client_frame(0x02, std::string(40000, 'x')) + client_frame(0x80, std::string(30000, 'x')), 1009},
      {"a continuation with nothing to continue", client_frame(0x80, "x"), 1002},
      {"reserved bits", client_frame(0xC2, "x"), 1002},
      {"an unknown opcode", client_frame(0x83, "x"), 1002},
      {"a long ping", client_frame(0x89, std::string(200, 'p')), 1009},
      {"the browser's close", client_frame(0x88, bytes({3, 232})), 1000},
  };
  for (const Case& c : cases) {
    WebSocketDecoder d;
    std::string data, reply, why;
    EXPECT_FALSE(d.feed(c.in, data, reply, why)) << c.what;
    EXPECT_EQ(reply, WebSocketDecoder::close_frame(c.close_code)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

TEST(WebSocket, ServerFramesUseTheShortestLength) {
  // The sizes lie on both sides of each change of form. Server frames have no mask, so the head is
  // 2, 4 or 10 bytes.
  for (size_t n : {0u, 125u, 126u, 65535u, 65536u}) {
    std::string out;
    WebSocketDecoder::frame(std::string(n, 'z'), out);
    size_t head = n < 126 ? 2 : n < 65536 ? 4 : 10;
    EXPECT_EQ(out.size(), head + n);
    EXPECT_EQ(static_cast<unsigned char>(out[0]), 0x82);
  }
}

// An unfinished sequence is held for the next read, but a byte that cannot continue it drops the
// half and still counts as a key itself. Overlong forms are dropped rather than decoded, so C0 AF
// does not turn into "/".
TEST(Utf8Keys, CharactersOfTheCodePageArriveAsItsBytesAndTheRestIsDropped) {
  struct Case {
    std::vector<std::string> pieces;
    std::string want;
  } cases[] = {
      {{"abc\r"}, "abc\r"},
      {{"\xc3\xa9"}, "\x82"},                  // é
      {{"\xe2\x94", "\x80"}, "\xc4"},          // ─, cut between two reads
      {{"\xc3" "a"}, "a"},                     // half a sequence, then a key
      {{"\xe2\x94" "b"}, "b"},
      {{"\x80\xbf" "x"}, "x"},                 // lone continuation bytes
      {{"\xf0\x9f\x98\x80"}, ""},              // not in the code page
      {{"\xc0\xaf"}, ""},                      // an overlong "/"
      {{"\xff\xfe" "y"}, "y"},
  };
  for (const Case& c : cases) {
    serve::Utf8Keys keys;
    std::string out;
    // The pieces go through one decoder in turn, as separate reads would.
    for (const std::string& p : c.pieces) keys.feed(p, out);
    EXPECT_EQ(out, c.want) << c.pieces[0];
  }
}

}  // namespace
