// Accounts, the throttle, the login dialogue, the settings and the node's
// files, each on its own.
#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "serve/accounts.h"
#include "serve/game.h"
#include "serve/login.h"
#include "serve/settings.h"
#include "serve/throttle.h"
#include "tests/fixture/temp_dir.h"

namespace {

using fixture::TempDir;
using serve::Accounts;
using serve::Login;
using serve::Throttle;

TEST(AccountName, FollowsTheGamesAliasRules) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"Anna", true},       {"Bo Lind", true},     {"x", false},
      {"", false},          {"Twelve chars", true}, {"Thirteen char", false},
      {"a`b", false},       {"a@b", false},        {"{brace}", false},
      {"Zed_99!", true},    {"tab\there", false},  {"caf\xc3\xa9", false},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(serve::valid_name(c.name, why), c.valid) << c.name;
    EXPECT_EQ(why.empty(), c.valid) << c.name;
  }
  EXPECT_EQ(serve::trim_name("  Anna  "), "Anna");
}

TEST(Accounts, HashesOnlyAndNamesAreOneWithoutRegardToCase) {
  TempDir dir("serve");
  Accounts accounts(dir.file("ACCOUNTS.TXT"));
  std::string error;
  ASSERT_TRUE(accounts.create("Anna", "secret99", error)) << error;
  EXPECT_FALSE(accounts.create("ANNA", "other123", error));
  EXPECT_EQ(error, "That name is taken.");
  ASSERT_TRUE(accounts.create("Bo", "secret98", error)) << error;

  std::string name = "anna";
  EXPECT_EQ(accounts.verify(name, "secret99"), Accounts::Check::ok);
  EXPECT_EQ(name, "Anna");  // the account's own spelling
  name = "Anna";
  EXPECT_EQ(accounts.verify(name, "Secret99"), Accounts::Check::wrong);
  name = "Nobody";
  EXPECT_EQ(accounts.verify(name, "secret99"), Accounts::Check::unknown);
  EXPECT_EQ(accounts.number("Anna"), 1);
  EXPECT_EQ(accounts.number("Bo"), 2);

  std::string text = dir.read("ACCOUNTS.TXT");
  EXPECT_EQ(text.find("secret"), std::string::npos);
  EXPECT_NE(text.find("\nAnna\t$argon2id$"), std::string::npos) << text;
  struct stat st {};
  ASSERT_EQ(stat(dir.file("ACCOUNTS.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Accounts, TheSysopsEditsAreSeenAndDamagedLinesNamed) {
  TempDir dir("serve");
  Accounts accounts(dir.file("ACCOUNTS.TXT"));
  std::string error;
  ASSERT_TRUE(accounts.create("Anna", "secret99", error)) << error;
  ASSERT_TRUE(accounts.create("Bo", "secret98", error)) << error;
  // The sysop removes Anna and leaves a broken line.
  std::string text = dir.read("ACCOUNTS.TXT");
  size_t anna = text.find("Anna\t");
  text.erase(anna, text.find('\n', anna) + 1 - anna);
  text += "Cleo without a hash\n";
  dir.write("ACCOUNTS.TXT", text);
  EXPECT_FALSE(accounts.exists("Anna"));
  EXPECT_TRUE(accounts.exists("bo"));
  std::string problems = accounts.take_problems();
  EXPECT_NE(problems.find("ACCOUNTS.TXT line 3: not an account"), std::string::npos) << problems;
  // A new account keeps the others.
  ASSERT_TRUE(accounts.create("Anna", "again123", error)) << error;
  EXPECT_TRUE(accounts.exists("Bo"));
  EXPECT_GT(accounts.number("Anna"), accounts.number("Bo"));
}

TEST(Throttle, AnAddressWithFiveFailuresWaitsTwiceAsLongEachTime) {
  Throttle t;
  long now = 1000000;
  for (int i = 0; i < 4; ++i) t.failed("10.0.0.1", now);
  EXPECT_EQ(t.delay_ms("10.0.0.1", now), 0);
  t.failed("10.0.0.1", now);
  EXPECT_EQ(t.delay_ms("10.0.0.1", now), 1000);
  EXPECT_EQ(t.delay_ms("10.0.0.1", now + 400), 600);  // counted from the last failure
  EXPECT_EQ(t.delay_ms("10.0.0.2", now), 0);          // other addresses are not slowed
  t.failed("10.0.0.1", now);
  EXPECT_EQ(t.delay_ms("10.0.0.1", now), 2000);
  for (int i = 0; i < 20; ++i) t.failed("10.0.0.1", now);
  EXPECT_EQ(t.delay_ms("10.0.0.1", now), Throttle::kMaxDelayMs);
  EXPECT_EQ(t.failures("10.0.0.1", now + Throttle::kForgetMs + 1), 0);
  EXPECT_EQ(t.delay_ms("10.0.0.1", now + Throttle::kForgetMs + 1), 0);
}

// A dialogue on a fresh accounts file; out collects what the caller sees.
struct Dialogue {
  TempDir dir{"serve"};
  Accounts accounts{dir.file("ACCOUNTS.TXT")};
  Throttle throttle;
  std::vector<std::string> log;
  std::unique_ptr<Login> login;
  std::string out;
  long now = 5000;

  explicit Dialogue(bool apply_only = false, bool charset_choice = true) {
    Login::Options o;
    o.address = "127.0.0.1";
    o.what = "telnet from 127.0.0.1:1";
    o.apply_only = apply_only;
    o.charset_choice = charset_choice;
    o.log = [this](const std::string& line) { log.push_back(line); };
    login = std::make_unique<Login>(accounts, throttle, o);
    login->start(now, out);
  }
  void type(const std::string& keys) { login->feed(keys, now, out); }
};

TEST(Login, NewAccountAfterAShortPasswordAndTwoThatDiffer) {
  Dialogue d;
  d.type("NEW\r\n");
  d.type("Anna\r");
  d.type("abc\r");
  EXPECT_NE(d.out.find("at least 6 characters"), std::string::npos);
  d.type("secret99\rsecret98\r");
  EXPECT_NE(d.out.find("The two passwords differ."), std::string::npos);
  d.type("secret99\rsecret99\r");
  ASSERT_TRUE(d.login->done()) << d.out;
  EXPECT_EQ(d.login->account(), "Anna");
  EXPECT_EQ(d.out.find("secret"), std::string::npos);  // echoed as stars
  ASSERT_EQ(d.log.size(), 1u);
  EXPECT_EQ(d.log[0], "Account: Anna opened (telnet from 127.0.0.1:1)");
}

TEST(Login, TakenAndReservedNamesAreRefused) {
  Dialogue d(true);
  std::string error;
  ASSERT_TRUE(d.accounts.create("Anna", "secret99", error));
  for (const char* name : {"anna", "NEW", "utf8", "x", "a@b"}) {
    d.out.clear();
    d.type(std::string(name) + "\r");
    EXPECT_EQ(d.out.find("Password"), std::string::npos) << name;
  }
  d.type("Bo\r");
  EXPECT_NE(d.out.find("Password (6"), std::string::npos);
}

TEST(Login, FiveWrongPasswordsCloseTheLineAndSlowTheAddress) {
  Dialogue d;
  std::string error;
  ASSERT_TRUE(d.accounts.create("Anna", "secret99", error));
  for (int i = 0; i < 5; ++i) {
    ASSERT_FALSE(d.login->closed()) << i;
    d.type("Anna\rwrong" + std::to_string(i) + "\r");
  }
  EXPECT_TRUE(d.login->closed());
  EXPECT_EQ(d.login->close_reason(), "five failed logins");
  EXPECT_NE(d.out.find("Too many failed logins"), std::string::npos);
  for (const std::string& line : d.log) EXPECT_EQ(line.find("wrong"), std::string::npos) << line;

  // The next line from that address: even the right password waits.
  Dialogue next;
  next.throttle.failed("127.0.0.1", next.now);
  for (int i = 0; i < 4; ++i) next.throttle.failed("127.0.0.1", next.now);
  ASSERT_TRUE(next.accounts.create("Anna", "secret99", error));
  next.type("Anna\rsecret99\r");
  EXPECT_FALSE(next.login->done());
  next.login->tick(next.now + 999, next.out);
  EXPECT_FALSE(next.login->done());
  next.type("typed while waiting\r");
  next.login->tick(next.now + 1000, next.out);
  EXPECT_TRUE(next.login->done()) << next.out;
}

TEST(Login, OverlongLinesKeepTheirFieldAndJunkClosesTheLine) {
  Dialogue d;
  d.type(std::string(300, 'a') + "\r");
  EXPECT_NE(d.out.find(std::string(12, 'a') + "\r\n"), std::string::npos);
  EXPECT_EQ(d.out.find(std::string(13, 'a')), std::string::npos);
  EXPECT_NE(d.out.find("Password:"), std::string::npos);
  // Arrow keys are not junk; a flood of control bytes is.
  d.type("\x1b[A\x1b[B\x1bOC");
  EXPECT_FALSE(d.login->closed());
  d.type(std::string(Login::kJunkLimit + 1, '\x01'));
  EXPECT_TRUE(d.login->closed());
  EXPECT_EQ(d.login->close_reason(), "junk on the line");
}

TEST(Login, TelnetCallersChooseTheirCharacters) {
  Dialogue d;
  EXPECT_FALSE(d.login->utf8());
  d.type("utf8\r");
  EXPECT_TRUE(d.login->utf8());
  d.type("CP437\r");
  EXPECT_FALSE(d.login->utf8());
  EXPECT_NE(d.out.find("Characters: UTF-8."), std::string::npos);
}

TEST(Login, TimesOut) {
  Dialogue d;
  d.login->tick(d.now + Login::kTimeoutMs - 1, d.out);
  EXPECT_FALSE(d.login->closed());
  d.login->tick(d.now + Login::kTimeoutMs, d.out);
  EXPECT_TRUE(d.login->closed());
}

TEST(Settings, BadValuesNameTheFileAndKeepTheDefault) {
  TempDir dir("serve");
  dir.write("XYBOR.CFG",
            "Tester Anna Berg\nTelnetPort 70000\nSSHPort off\nWebPort 0\nServeAddress localhost\n"
            "ServeNodes 0\nServeNodes 4\nLogFileName SERVE.LOG\nInactivityTimeout soon\n");
  serve::Settings s;
  std::vector<std::string> messages;
  serve::read_settings(dir.file("XYBOR.CFG"), s, messages);
  EXPECT_EQ(s.telnet_port, 2323);
  EXPECT_EQ(s.ssh_port, -1);
  EXPECT_EQ(s.web_port, 0);
  EXPECT_EQ(s.address, "127.0.0.1");
  EXPECT_EQ(s.nodes, 4);
  EXPECT_EQ(s.log_file, "SERVE.LOG");
  std::string all;
  for (const std::string& m : messages) all += m + "\n";
  for (const char* part : {"XYBOR.CFG: TelnetPort needs a port number", "XYBOR.CFG: ServeAddress needs an IP address",
                           "XYBOR.CFG: ServeNodes needs a number of nodes", "InactivityTimeout needs a number"})
    EXPECT_NE(all.find(part), std::string::npos) << part << "\n" << all;
  EXPECT_EQ(all.find("Tester"), std::string::npos) << all;  // the game's own keyword
}

TEST(NodeFiles, TheGameGetsTheCallersNameSocketAndCharacters) {
  serve::GameCall c;
  c.node = 7;
  c.name = "Bo Lind";
  c.account_number = 12;
  c.minutes = 45;
  EXPECT_EQ(serve::door32_text(c),
            "2\r\n3\r\n38400\r\nXybor serve\r\n12\r\nBo Lind\r\nBo Lind\r\n10\r\n45\r\n1\r\n7\r\n");
  std::string cfg = serve::node_config_text("Tester Anna\nTelnetPort 23 ; the world\nRemoteCharset UTF-8\n", false);
  EXPECT_NE(cfg.find("\nTester Anna\n"), std::string::npos) << cfg;
  EXPECT_NE(cfg.find("\n; TelnetPort 23 ; the world\n"), std::string::npos) << cfg;
  EXPECT_NE(cfg.find("\n; RemoteCharset UTF-8\n"), std::string::npos) << cfg;
  EXPECT_EQ(cfg.substr(cfg.size() - 20), "RemoteCharset CP437\n");
}

}  // namespace
