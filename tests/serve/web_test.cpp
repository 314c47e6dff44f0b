// Web callers: the one page and its scripts, the WebSocket (a test client
// and headless Chromium running the page's xterm.js), and what a broken
// client can do to its own line only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "tests/serve/serve_fixture.h"
#include "tests/serve/webdriver.h"

namespace {

using game_fixture::GameDir;
using serve_fixture::NetCaller;
using serve_fixture::Server;

// The whole answer to one request.
std::string http(int port, const std::string& request) {
  // SOCK_CLOEXEC keeps this descriptor out of any program the test process starts, so no child can
  // hold the connection open.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  // A refused connection gives an empty string, which fails the status checks of the tests that
  // call this.
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return {};
  }
  (void)!send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  char buf[65536];
  // Reads until the other end closes, a read fails or five seconds pass in silence; whatever
  // arrived by then is the answer. The limit applies to each wait, not to the whole exchange, so a
  // connection left open costs five seconds but loses nothing already received.
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) break;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    answer.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return answer;
}

// Status line, headers and body come back as one string, so a check can search any of them.
std::string get(int port, const std::string& path) {
  return http(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

// The server with its web port; skipped when xterm.js is not installed.
#define START_WEB_SERVER(server, dir, ...)                                                           \
  Server server(dir, {__VA_ARGS__});                                                                 \
  if (!server.ok() && server.error().find("needs xterm.js") != std::string::npos)                    \
    GTEST_SKIP() << "xterm.js is not installed (scripts/setup.sh installs it)";                      \
  ASSERT_TRUE(server.ok()) << server.error()

TEST(Web, OnlyThePagesAndTheirFilesAreServed) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  // The macro declares the server and may skip or fail the test by returning from it, so it has to
  // stand directly in the test's body. The name holds & and < to show that the title is escaped.
  START_WEB_SERVER(server, dir, "SSHPort Off", "TelnetPort Off", "SystemName Nexus & <Co>");
  int port = server.port("web");
  std::string page = get(port, "/play");
  // rfind with position 0 matches only at the very start, which makes it a prefix test.
  EXPECT_EQ(page.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << page.substr(0, 200);
  EXPECT_NE(page.find("<script src=\"/xterm.js\">"), std::string::npos);
  EXPECT_NE(page.find("cols: 80, rows: 25"), std::string::npos);
  EXPECT_NE(page.find("<title>Nexus &amp; &lt;Co&gt;</title>"), std::string::npos);
  EXPECT_NE(page.find("name=\"viewport\""), std::string::npos);
  // Nothing is loaded from another site, and the answer says so.
  EXPECT_EQ(page.find("http://"), std::string::npos);
  // The search covers the headers as well as the page, so an absolute address in either would fail
  // it.
  EXPECT_EQ(page.find("https://"), std::string::npos);
  EXPECT_NE(page.find("Content-Security-Policy: default-src 'self';"), std::string::npos);
  std::string front = get(port, "/");
  EXPECT_NE(front.find("href=\"/play\""), std::string::npos) << front.substr(0, 400);
  // These three prefixes also fix the order of the headers: Content-Type has to follow the status
  // line directly.
  EXPECT_EQ(get(port, "/icon.svg").rfind("HTTP/1.1 200 OK\r\nContent-Type: image/svg+xml", 0), 0u);
  EXPECT_EQ(get(port, "/xterm.js").rfind("HTTP/1.1 200 OK\r\nContent-Type: text/javascript", 0), 0u);
  EXPECT_EQ(get(port, "/xterm.css").rfind("HTTP/1.1 200 OK\r\nContent-Type: text/css", 0), 0u);
  // Each raw request is paired with the status it must get. The last one never sends the blank
  // line that ends the headers, so 431 has to come from their size alone, before the request is
  // complete.
  struct Case {
    std::string request;
    const char* status;
  } cases[] = {
      {"GET /XYBOR.CFG HTTP/1.1\r\n\r\n", "404"},
      {"GET /../ACCOUNTS.TXT HTTP/1.1\r\n\r\n", "404"},
      {"GET /lib/xterm.js HTTP/1.1\r\n\r\n", "404"},
      {"GET /index.html HTTP/1.1\r\n\r\n", "404"},
      {"POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "405"},
      {"GET /ws HTTP/1.1\r\n\r\n", "400"},
      {"BREW\r\n\r\n", "400"},
      {"GET / HTTP/1.1\r\nX: " + std::string(10000, 'x'), "431"},
  };
  // Twelve characters are "HTTP/1.1 " (nine) and the three digits of the status, as in "HTTP/1.1
  // 404".
  for (const Case& c : cases)
    EXPECT_EQ(http(port, c.request).substr(0, 12), std::string("HTTP/1.1 ") + c.status) << c.request.substr(0, 40);
  EXPECT_EQ(server.stop(), 0);
}

TEST(Web, WebSocketCallerPlaysInUtf8) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  START_WEB_SERVER(server, dir, "SSHPort Off", "TelnetPort Off");
  NetCaller anna(server.port("web"), NetCaller::Kind::websocket);
  ASSERT_TRUE(anna.connected());
  ASSERT_TRUE(serve_fixture::open_account(anna, "Anna", "secret99")) << anna.failure();
  ASSERT_TRUE(serve_fixture::new_agent(anna, "Zapper")) << anna.failure();
  // The frame character is byte 0xCD in the game's code page but the three bytes E2 95 90 in
  // UTF-8, so finding it shows that the text was converted on its way to a web caller.
  EXPECT_TRUE(anna.screen().contains("═")) << anna.failure();
  anna.type("Q");
  // The farewell uses the account's name, Anna, not the agent's alias, Zapper.
  EXPECT_TRUE(anna.wait_for("Thank you for playing Xybor, Anna", 10000)) << anna.failure();
  EXPECT_TRUE(anna.wait_closed());
  EXPECT_TRUE(server.wait_output("Connect: web from 127.0.0.1"));
  EXPECT_EQ(server.stop(), 0);
}

// Broken clients lose their own line; the caller in play never notices and
// the server goes on taking calls.
TEST(Faults, BadInputClosesOnlyItsOwnLine) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  START_WEB_SERVER(server, dir, "SSHPort Off");
  NetCaller anna(server.port("telnet"));
  ASSERT_TRUE(serve_fixture::open_account(anna, "Anna", "secret99")) << anna.failure();
  ASSERT_TRUE(serve_fixture::new_agent(anna, "Annie")) << anna.failure();

  // Builds only the head of a masked binary frame: 0x82 is a final binary frame, 0xff is the mask
  // bit with length code 127, which announces eight length bytes, highest first, and "abcd" is the
  // mask. For 70000 (0x11170) those bytes are 00 00 00 00 00 01 11 70. No payload follows, so the
  // server must refuse the frame by its announced length.
  auto frame_head = [](uint64_t length) {
    std::string f = "\x82\xff";
    for (int i = 7; i >= 0; --i) f += static_cast<char>((length >> (8 * i)) & 255);
    return f + "abcd";
  };
  // The sub-negotiation opens with ff fa and never sends the closing ff f0, so only the size limit
  // can end it. In the unmasked frame the second byte, 0x01, is a length of one with the mask bit
  // clear.
  struct Case {
    const char* what;
    bool web;
    std::string bytes;
    const char* logged;
  } cases[] = {
      {"junk before the login", false, std::string(4000, '\x02'), "junk on the line"},
      {"an endless sub-negotiation", false, std::string("\xff\xfa\x18") + std::string(5000, 'x'),
       "telnet sub-negotiation over 512 bytes"},
      {"a WebSocket frame over 64 KiB", true, frame_head(70000), "WebSocket frame of 70000 bytes"},
      {"an unmasked WebSocket frame", true, "\x82\x01x", "unmasked WebSocket frame"},
  };
  for (const Case& c : cases) {
    NetCaller bad(server.port(c.web ? "web" : "telnet"), c.web ? NetCaller::Kind::websocket : NetCaller::Kind::telnet);
    // Waiting for the prompt puts the bytes after the connection is set up, so a web case is read
    // as frames and not as part of the HTTP request.
    ASSERT_TRUE(bad.wait_for("Name:")) << c.what << "\n" << bad.failure();
    bad.send_raw(c.bytes);
    EXPECT_TRUE(bad.wait_closed()) << c.what;
    // The logged reason shows that the line closed because of this fault and not for some other
    // cause.
    EXPECT_TRUE(server.wait_output(c.logged)) << c.what << "\n" << server.output();
  }
  // Half a UTF-8 sequence and an over-long name are dropped; the line stays.
  NetCaller bo(server.port("web"), NetCaller::Kind::websocket);
  ASSERT_TRUE(bo.wait_for("Name:")) << bo.failure();
  // 0xC3 begins a two-byte character, but the "n" that comes next cannot continue it. Were the
  // stray byte kept, the name would no longer read "new" and the next prompt would not appear.
  bo.type("\xc3");
  bo.type("new\r");
  ASSERT_TRUE(bo.wait_for("Name (2 to 12")) << bo.failure();
  // The name is far over the twelve characters asked for, yet the dialogue has to move on to the
  // password.
  bo.type(std::string(500, 'B') + "\r");
  ASSERT_TRUE(bo.wait_for("Password (6")) << bo.failure();

  anna.type("S");
  EXPECT_TRUE(anna.wait_for("Annie")) << anna.failure();
  EXPECT_EQ(server.stop(), 0);
}

// The page in a real browser: xterm.js draws the login and the game; the
// test types into the terminal and reads the map from its rows.
TEST(Web, ChromiumLogsInAndWalksOneStep) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  START_WEB_SERVER(server, dir, "SSHPort Off", "TelnetPort Off");
  serve_fixture::Browser browser;
  // An error that starts with "no " skips the test; any other browser error fails it on the next
  // line.
  if (!browser.ok() && browser.error().rfind("no ", 0) == 0) GTEST_SKIP() << browser.error();
  ASSERT_TRUE(browser.ok()) << browser.error();
  ASSERT_TRUE(browser.open("http://127.0.0.1:" + std::to_string(server.port("web")) + "/play")) << browser.error();
  // Adding viewportY reads the rows now in view rather than the scrollback, and
  // translateToString(true) trims the blanks at their right ends.
  const std::string rows_script =
      "const b = window.term.buffer.active; const rows = [];"
      "for (let i = 0; i < window.term.rows; i++) rows.push(b.getLine(b.viewportY + i).translateToString(true));"
      "return rows.join('\\n');";
  auto rows = [&] { return browser.run(rows_script); };
  // Asks the page every 100 ms and returns false when time runs out, leaving the caller to fail
  // with the rows it last showed.
  auto wait_rows = [&](const std::string& text, int timeout_ms = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
      if (rows().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  };
  // xterm.js takes its keyboard input through this hidden text area, so keys are sent there and
  // not to the drawn rows.
  const char* input = ".xterm-helper-textarea";
  const std::string enter = serve_fixture::Browser::kEnter;
  ASSERT_TRUE(wait_rows("Name:")) << rows() << browser.error();
  EXPECT_EQ(browser.run("return window.term.cols + 'x' + window.term.rows;"), "80x25");
  EXPECT_EQ(browser.run("return window.term.options.theme.yellow;"), "#aa5500");  // the PC's brown
  ASSERT_TRUE(browser.type(input, "new" + enter)) << browser.error();
  ASSERT_TRUE(wait_rows("Name (2 to 12")) << rows();
  ASSERT_TRUE(browser.type(input, "Anna" + enter));
  ASSERT_TRUE(wait_rows("Password (6")) << rows();
  ASSERT_TRUE(browser.type(input, "secret99" + enter));
  ASSERT_TRUE(wait_rows("once more")) << rows();
  ASSERT_TRUE(browser.type(input, "secret99" + enter));
  // The game's screens up to the map.
  for (int step = 0; step < 14 && rows().find("Gleckles:") == std::string::npos; ++step) {
    // Gives the answer to the last key time to be drawn, so that one screen is not answered twice.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    std::string now = rows();
    // The map may have come up during the pause, and a key sent now would already act on it.
    if (now.find("Gleckles:") != std::string::npos) break;
    // Once the typed alias shows on the screen this branch no longer matches, so the name is
    // entered once and the later prompts get their turn.
    if (now.find("alias") != std::string::npos && now.find("Zapper") == std::string::npos)
      browser.type(input, "Zapper" + enter);
    else if (now.find("smiley") != std::string::npos)
      browser.type(input, "Y");
    else if (now.find("ale or") != std::string::npos)
      browser.type(input, "M");
    else if (now.find("Any Key") != std::string::npos || now.find("Challenge Results:") != std::string::npos)
      browser.type(input, " ");  // the login's pauses: "Any Key..." and the news of the day
  }
  ASSERT_TRUE(wait_rows("Gleckles:")) << rows();
  std::string before = rows();
  // The CP437 pictures arrive as their Unicode: the status box's frame.
  EXPECT_NE(before.find("═"), std::string::npos) << before;
  // One step: the agent's picture moves on the map.
  std::string after = before;
  // A direction may be blocked where the agent stands, so up to four keys are tried and the first
  // that changes the screen ends the loop.
  for (const char* key : {"6", "4", "2", "8"}) {
    ASSERT_TRUE(browser.type(input, key));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    after = rows();
    if (after != before) break;
  }
  EXPECT_NE(after, before) << before;
  // The map's status text must still be there, so the change was not a switch to another screen.
  EXPECT_NE(after.find("Gleckles:"), std::string::npos) << after;
  EXPECT_TRUE(server.wait_output("node 1: Anna plays (web from 127.0.0.1"));
  EXPECT_EQ(server.stop(), 0);
}

}  // namespace
