// The web pages in headless Chromium at the window sizes callers have: the
// terminal as large as the window allows, whole and unclipped, checked on
// the screenshot's pixels; the phone's keypad walking the agent; the front
// page with the agent who plays and today's news.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include <gtest/gtest.h>

#include "serve/front_page.h"
#include "tests/serve/png_image.h"
#include "tests/serve/serve_fixture.h"
#include "tests/serve/webdriver.h"

namespace {

using game_fixture::GameDir;
using serve_fixture::Browser;
using serve_fixture::NetCaller;
using serve_fixture::Server;

#define START_WEB_SERVER(server, dir, ...)                                                           \
  Server server(dir, {__VA_ARGS__});                                                                 \
  if (!server.ok() && server.error().find("needs xterm.js") != std::string::npos)                    \
    GTEST_SKIP() << "xterm.js is not installed (scripts/setup.sh installs it)";                      \
  ASSERT_TRUE(server.ok()) << server.error()

#define START_BROWSER(browser, ...)                                                                  \
  Browser browser(__VA_ARGS__);                                                                      \
  if (!browser.ok() && browser.error().rfind("no ", 0) == 0) GTEST_SKIP() << browser.error();        \
  ASSERT_TRUE(browser.ok()) << browser.error()

const char* const kRowsScript =
    "const b = window.term.buffer.active; const rows = [];"
    "for (let i = 0; i < window.term.rows; i++) rows.push(b.getLine(b.viewportY + i).translateToString(true));"
    "return rows.join('\\n');";

bool wait_script(Browser& browser, const std::string& script, const std::string& text, int timeout_ms = 10000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    if (browser.run(script).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Numbers from a script's "a b c d" answer.
std::vector<double> numbers(const std::string& text) {
  std::vector<double> out;
  const char* p = text.c_str();
  char* end = nullptr;
  for (double v = std::strtod(p, &end); end != p; v = std::strtod(p, &end)) {
    out.push_back(v);
    p = end;
  }
  return out;
}

struct WindowCase {
  const char* name;
  int width, height;
  bool phone;
};

// The whole 80 x 25 terminal is inside the window and uses at least 90 %
// of its width or height; the screenshot's black terminal area is exactly
// the terminal's box (nothing clipped it), with rows tall enough to read.
void expect_fits(Browser& browser, int width, int height, bool phone) {
  std::vector<double> v = numbers(browser.run(
      "const r = document.querySelector('.xterm-screen').getBoundingClientRect();"
      "const k = document.getElementById('keypad').getBoundingClientRect();"
      "return [innerWidth, innerHeight, r.left, r.top, r.width, r.height, k.height, devicePixelRatio].join(' ');"));
  ASSERT_EQ(v.size(), 8u) << browser.error();
  double vw = v[0], vh = v[1], left = v[2], top = v[3], tw = v[4], th = v[5], keypad = v[6], ratio = v[7];
  EXPECT_EQ(vw, width);
  EXPECT_EQ(vh, height);
  EXPECT_GE(left, 0);
  EXPECT_GE(top, 0);
  EXPECT_LE(left + tw, vw);
  EXPECT_LE(top + th + keypad, vh);
  EXPECT_TRUE(tw >= 0.9 * vw || th >= 0.9 * (vh - keypad)) << tw << " x " << th << " in " << vw << " x " << vh;
  EXPECT_GE(th / 25, 8) << "rows of " << th / 25 << " px";
  // A touch screen has the keypad, a desktop none.
  EXPECT_EQ(keypad > 0, phone);

  serve_fixture::Image shot;
  ASSERT_TRUE(serve_fixture::decode_png(browser.screenshot(), shot)) << browser.error();
  EXPECT_NEAR(shot.width, vw * ratio, 1);
  serve_fixture::Box black;
  ASSERT_TRUE(serve_fixture::bounding_box(shot, {0, 0, 0}, black));
  EXPECT_NEAR(black.left, left * ratio, 2);
  EXPECT_NEAR(black.top, top * ratio, 2);
  EXPECT_NEAR(black.width(), tw * ratio, 3);
  EXPECT_NEAR(black.height(), th * ratio, 3);
}

class TerminalFits : public testing::TestWithParam<WindowCase> {};

TEST_P(TerminalFits, TheTerminalFillsTheWindowUnclipped) {
  const WindowCase& w = GetParam();
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  START_WEB_SERVER(server, dir, "SSHPort Off", "TelnetPort Off");
  START_BROWSER(browser, w.width, w.height, w.phone);
  ASSERT_TRUE(browser.open("http://127.0.0.1:" + std::to_string(server.port("web")) + "/play")) << browser.error();
  ASSERT_TRUE(wait_script(browser, kRowsScript, "Name:")) << browser.run(kRowsScript) << browser.error();
  ASSERT_TRUE(wait_script(browser, "return document.fonts.status;", "loaded"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the fit after the fonts
  expect_fits(browser, w.width, w.height, w.phone);
  EXPECT_EQ(server.stop(), 0);
}

// A window made smaller (or larger) fits the terminal again.
TEST(WebPage, AResizedWindowFitsTheTerminalAgain) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  START_WEB_SERVER(server, dir, "SSHPort Off", "TelnetPort Off");
  START_BROWSER(browser, 1280, 720, false);
  ASSERT_TRUE(browser.open("http://127.0.0.1:" + std::to_string(server.port("web")) + "/play")) << browser.error();
  ASSERT_TRUE(wait_script(browser, kRowsScript, "Name:"));
  ASSERT_TRUE(wait_script(browser, "return document.fonts.status;", "loaded"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::string size = browser.run("return String(window.fontSize);");
  for (auto [w, h] : {std::pair{800, 600}, std::pair{1600, 900}}) {
    ASSERT_TRUE(browser.resize(w, h)) << browser.error();
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (browser.run("return String(window.fontSize);") == size && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_NE(browser.run("return String(window.fontSize);"), size);
    size = browser.run("return String(window.fontSize);");
    expect_fits(browser, w, h, false);
  }
  EXPECT_EQ(server.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Windows, TerminalFits,
                         testing::Values(WindowCase{"Desktop1920x1080", 1920, 1080, false},
                                         WindowCase{"Laptop1280x720", 1280, 720, false},
                                         WindowCase{"Old800x600", 800, 600, false},
                                         WindowCase{"Phone390x844", 390, 844, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// On the phone the caller logs in with the phone's keyboard and walks with
// the keypad; the menu keys of the screen shown are offered too.
TEST(WebPage, ThePhonesKeypadWalksTheAgent) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  START_WEB_SERVER(server, dir, "SSHPort Off", "TelnetPort Off");
  START_BROWSER(browser, 390, 844, true);
  ASSERT_TRUE(browser.open("http://127.0.0.1:" + std::to_string(server.port("web")) + "/play")) << browser.error();
  auto rows = [&] { return browser.run(kRowsScript); };
  const char* input = ".xterm-helper-textarea";
  const std::string enter = Browser::kEnter;
  ASSERT_TRUE(wait_script(browser, kRowsScript, "Name:")) << rows();
  ASSERT_TRUE(browser.type(input, "new" + enter));
  ASSERT_TRUE(wait_script(browser, kRowsScript, "Name (2 to 12")) << rows();
  ASSERT_TRUE(browser.type(input, "Anna" + enter));
  ASSERT_TRUE(wait_script(browser, kRowsScript, "Password (6")) << rows();
  ASSERT_TRUE(browser.type(input, "secret99" + enter));
  ASSERT_TRUE(wait_script(browser, kRowsScript, "once more")) << rows();
  ASSERT_TRUE(browser.type(input, "secret99" + enter));
  // The game's screens up to the map, answered with the keypad where it can.
  for (int step = 0; step < 14 && rows().find("Gleckles:") == std::string::npos; ++step) {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    std::string now = rows();
    if (now.find("Gleckles:") != std::string::npos) break;
    if (now.find("alias") != std::string::npos && now.find("Zapper") == std::string::npos)
      browser.type(input, "Zapper" + enter);
    else if (now.find("smiley") != std::string::npos)
      browser.click("#keypad button[data-key='Y']");
    else if (now.find("ale or") != std::string::npos)
      browser.type(input, "M");
    else if (now.find("Any Key") != std::string::npos || now.find("Challenge Results:") != std::string::npos)
      browser.click("#keypad button[data-key=' ']");
  }
  ASSERT_TRUE(wait_script(browser, kRowsScript, "Gleckles:")) << rows();
  std::string before = rows(), after = before;
  for (const char* key : {"6", "4", "2", "8"}) {
    ASSERT_TRUE(browser.click(std::string("#keypad button[data-key='") + key + "']")) << browser.error();
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    after = rows();
    if (after != before) break;
  }
  EXPECT_NE(after, before) << before;
  EXPECT_NE(after.find("Gleckles:"), std::string::npos) << after;
  // The menu keys of the screen shown become keys of the keypad, Y and N
  // having their own.
  browser.run("window.term.write('\\x1b[2J\\x1b[H(B)uy  [S]ell  <Y>es  Q) Quit  7] Seven  (Ok)'); return '';");
  EXPECT_TRUE(wait_script(browser, "return [...document.querySelectorAll('#menu button')].map(b => b.textContent).join('');",
                          "BSQ7"))
      << browser.run("return document.getElementById('menu').innerText;");
  EXPECT_EQ(server.stop(), 0);
}

// The page's state: connecting, then the call; when the call ends the page
// says so and its button calls again.
TEST(WebPage, CallEndedOffersToCallAgain) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  START_WEB_SERVER(server, dir, "SSHPort Off", "TelnetPort Off");
  START_BROWSER(browser, 1280, 720, false);
  ASSERT_TRUE(browser.open("http://127.0.0.1:" + std::to_string(server.port("web")) + "/play")) << browser.error();
  ASSERT_TRUE(wait_script(browser, kRowsScript, "Name:"));
  EXPECT_EQ(browser.run("return window.callState;"), "connected");
  // Five wrong logins end the call.
  for (int i = 0; i < 5; ++i) {
    browser.type(".xterm-helper-textarea", "Nobody" + std::string(Browser::kEnter));
    ASSERT_TRUE(wait_script(browser, kRowsScript, "Password:"));
    browser.type(".xterm-helper-textarea", "wrong" + std::string(Browser::kEnter));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
  ASSERT_TRUE(wait_script(browser, "return window.callState;", "Call ended", 30000)) << browser.run(kRowsScript);
  EXPECT_EQ(browser.run("return getComputedStyle(document.getElementById('again')).display;"), "block");
  ASSERT_TRUE(browser.click("#again")) << browser.error();
  ASSERT_TRUE(wait_script(browser, "return window.callState;", "connected"));
  ASSERT_TRUE(wait_script(browser, kRowsScript, "Name:"));
  EXPECT_EQ(server.stop(), 0);
}

// The front page: the agent playing now, today's news (not yesterday's),
// the top ten and the roll of honour, the callers' text escaped.
TEST(WebPage, FrontPageShowsWhoPlaysAndTodaysNews) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::add_agent(dir, "Bo Lind", "<b>Bo&Co", {{"p_exper", "5000"}, {"p_rank", "7"}});
  // The test build's calendar stands at 21 October 1995.
  game_fixture::add_records(dir, "news", 1,
                            {{"n_day", "21"}, {"n_month", "10"}, {"n_type", "1"},
                             {"n_news", "`bright red`<b>Bo&Co</b> beat the droid"}});
  game_fixture::add_records(dir, "news", 1,
                            {{"n_day", "20"}, {"n_month", "10"}, {"n_type", "1"}, {"n_news", "Old news of yesterday"}});
  game_fixture::add_records(dir, "destroys", 1,
                            {{"d_alias", "Hero"}, {"d_rank", "50"}, {"d_exper", "99999"}, {"d_day", "1"},
                             {"d_month", "9"}, {"d_year", "1995"}});
  START_WEB_SERVER(server, dir, "SSHPort Off");
  NetCaller anna(server.port("telnet"));
  ASSERT_TRUE(serve_fixture::open_account(anna, "Anna", "secret99")) << anna.failure();
  ASSERT_TRUE(serve_fixture::new_agent(anna, "Zapper")) << anna.failure();
  START_BROWSER(browser, 1280, 720, false);
  std::string url = "http://127.0.0.1:" + std::to_string(server.port("web")) + "/";
  ASSERT_TRUE(browser.open(url)) << browser.error();
  // Made at most every few seconds: the caller shows within them.
  const std::string playing = "return document.getElementById('playing').innerText;";
  for (int i = 0; i < 50 && browser.run(playing).find("Zapper") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    browser.open(url);
  }
  EXPECT_NE(browser.run(playing).find("Zapper\t1\t1"), std::string::npos) << browser.run(playing);
  std::string news = browser.run("return document.getElementById('news').innerText;");
  EXPECT_EQ(news, "<b>Bo&Co</b> beat the droid");
  EXPECT_EQ(news.find("yesterday"), std::string::npos);
  std::string top = browser.run("return document.getElementById('top').innerText;");
  EXPECT_LT(top.find("<b>Bo&Co\t7\t5000"), top.find("Zapper")) << top;
  EXPECT_NE(browser.run("return document.getElementById('honour').innerText;").find("Hero\t50\t99999"),
            std::string::npos);
  EXPECT_EQ(browser.run("return document.querySelectorAll('main b').length + '';"), "1");  // the board's name only
  ASSERT_TRUE(browser.click("#play")) << browser.error();
  EXPECT_TRUE(wait_script(browser, "return location.pathname;", "/play"));
  EXPECT_EQ(server.stop(), 0);
}

// Table text for the page: colour codes out, the code page's pictures in
// UTF-8, HTML's own characters escaped.
TEST(FrontPage, TableTextIsCleanedAndEscaped) {
  const std::pair<std::string, std::string> cases[] = {
      {"`bright red`Zapper`white` won   ", "Zapper won"},
      {"@\x1f" "Blue@ text", "Bluetext"},
      {"smile \x01 box \xcd", "smile   box \u2550"},  // a control byte is a blank, a picture its glyph
      {"tab\tand\x7f", "tab and"},
      {"      ", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(serve::table_text(in), out) << in;
  EXPECT_EQ(serve::html_escape("<b>\"Bo\" & 'Co'</b>"), "&lt;b&gt;&quot;Bo&quot; &amp; &#39;Co&#39;&lt;/b&gt;");
}

// However often it is asked for, the page is made from the tables again
// only once its time is up.
TEST(FrontPage, MadeAgainOnlyAfterItsTime) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  struct Back {
    char here[4096];
    ~Back() {
      if (chdir(here) != 0) std::perror("chdir");
    }
  } back{};
  ASSERT_TRUE(getcwd(back.here, sizeof back.here));
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  serve::FrontPage page("Board <1>", [] { return serve::PageDate{1995, 10, 21}; }, false);
  std::string first = page.html(1000, {});
  EXPECT_NE(first.find("<title>Board &lt;1&gt;</title>"), std::string::npos);
  EXPECT_NE(first.find("No news yet today"), std::string::npos);
  game_fixture::add_records(dir, "news", 1, {{"n_day", "21"}, {"n_month", "10"}, {"n_type", "1"}, {"n_news", "Fresh"}});
  EXPECT_EQ(page.html(1000 + serve::FrontPage::kRebuildMs - 1, {"Anna"}), first);
  std::string later = page.html(1000 + serve::FrontPage::kRebuildMs, {"Anna"});
  EXPECT_NE(later.find("<li>Fresh</li>"), std::string::npos) << later;
  EXPECT_NE(later.find("a new agent"), std::string::npos);  // Anna plays, her agent not yet made
}

}  // namespace
