// Logins against a real server on 127.0.0.1 that cannot be out-guessed by
// parallel lines, crowded out by one address, used to take an agent the
// account did not make, or played on two lines at once; the server at its
// descriptor limit, what the log keeps of a failed login, and the modes of
// the files that hold secrets.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "serve/accounts.h"
#include "tests/harness/pty_program.h"
#include "tests/serve/serve_fixture.h"

namespace {

using game_fixture::GameDir;
using serve_fixture::NetCaller;
using serve_fixture::read_file;
using serve_fixture::Server;

using platform::now_ms;

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Waits until the caller has been sent `part` n times.
bool wait_count(NetCaller& caller, const std::string& part, int n, int timeout_ms = 10000) {
  long end = now_ms() + timeout_ms;
  while (count(caller.received(), part) < n) {
    if (now_ms() > end || !caller.wait_bytes(caller.received().size(), static_cast<int>(end - now_ms())))
      return count(caller.received(), part) >= n;
  }
  return true;
}

// From the Name: prompt to the password's answer, typed by hand.
void try_login(NetCaller& caller, const std::string& name, const std::string& password) {
  caller.type(name + "\r");
  caller.wait_for("Password:");
  caller.type(password + "\r");
}

constexpr const char* kWrong = "Wrong name or password";

// However many lines a throttled address opens, its passwords are checked
// one at a time, each after its wait (1 s, then 2 s, then 4 s).
TEST(Throttle, ParallelLinesOfAThrottledAddressGetOneAnswerAWait) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  serve_fixture::add_account(dir, "Anna", "secret99");
  Server server(dir, {"WebPort Off", "SSHPort Off", "ServeLinesPerAddress 64"});
  ASSERT_TRUE(server.ok()) << server.error();
  {
    NetCaller first(server.port("telnet"));
    ASSERT_TRUE(first.wait_for("Name:")) << first.failure();
    for (int i = 0; i < 5; ++i) {
      first.type("Anna\rwrong" + std::to_string(i) + "\r");
      ASSERT_TRUE(wait_count(first, kWrong, i + 1)) << first.failure();
    }
    EXPECT_TRUE(first.wait_closed());
  }
  std::vector<std::unique_ptr<NetCaller>> lines;
  for (int i = 0; i < 32; ++i) {
    lines.push_back(std::make_unique<NetCaller>(server.port("telnet")));
    ASSERT_TRUE(lines.back()->wait_for("Name:")) << i << lines.back()->failure();
    lines.back()->type("Anna\r");
  }
  for (auto& line : lines) ASSERT_TRUE(line->wait_for("Password:")) << line->failure();
  for (int i = 0; i < 32; ++i) lines[static_cast<size_t>(i)]->type("guess" + std::to_string(i) + "\r");
  auto answered = [&] {
    int n = 0;
    for (auto& line : lines) n += line->received().find(kWrong) != std::string::npos;
    return n;
  };
  long start = now_ms();
  while (now_ms() - start < 2500)
    for (auto& line : lines) line->wait_bytes(line->received().size(), 2);
  // Within two and a half seconds: the wait of 1 s and the one of 2 s.
  EXPECT_LE(answered(), 2) << server.output();
  long end = now_ms() + 10000;
  while (answered() == 0 && now_ms() < end)
    for (auto& line : lines) line->wait_bytes(line->received().size(), 2);
  EXPECT_GE(answered(), 1);
  EXPECT_EQ(server.stop(), 0);
}

// SSH sessions of a throttled address wait for their turns the same way.
TEST(Throttle, SshSessionsOfAThrottledAddressWaitTheirTurns) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  serve_fixture::add_account(dir, "Anna", "secret99");
  Server server(dir, {"WebPort Off", "ServeLinesPerAddress 16"});
  ASSERT_TRUE(server.ok()) << server.error();
  {
    NetCaller first(server.port("telnet"));
    ASSERT_TRUE(first.wait_for("Name:")) << first.failure();
    for (int i = 0; i < 5; ++i) {
      first.type("Anna\rwrong" + std::to_string(i) + "\r");
      ASSERT_TRUE(wait_count(first, kWrong, i + 1)) << first.failure();
    }
  }
  constexpr int kSessions = 3;
  std::vector<long> answered_ms(kSessions, -1);
  std::vector<std::thread> sessions;
  long start = now_ms();
  for (int i = 0; i < kSessions; ++i)
    sessions.emplace_back([&, i] {
      NetCaller guess(server.port("SSH"), "Anna", "guess" + std::to_string(i));
      if (!guess.connected()) answered_ms[static_cast<size_t>(i)] = now_ms() - start;
    });
  for (std::thread& t : sessions) t.join();
  int early = 0;
  for (long ms : answered_ms) {
    EXPECT_GE(ms, 0);
    early += ms >= 0 && ms < 2500;
  }
  // The waits of 1 s and 2 s: no more than two answers in the first 2.5 s.
  EXPECT_LE(early, 2);
  EXPECT_EQ(server.stop(), 0);
}

// One address holds its share of the lines, however many it opens; the
// next address still gets a line, and the refusals do not fill the log.
TEST(Lines, ManyLinesOfOneAddressLeaveALineForAnother) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  Server server(dir, {"WebPort Off", "SSHPort Off"});
  ASSERT_TRUE(server.ok()) << server.error();
  std::vector<std::unique_ptr<NetCaller>> crowd;
  for (int i = 0; i < 256; ++i) crowd.push_back(std::make_unique<NetCaller>(server.port("telnet")));
  int admitted = 0, refused = 0;
  for (auto& line : crowd) {
    if (line->wait_for("Name:", 3000))
      ++admitted;
    else if (line->screen().contains("Your address holds all the lines it may"))
      ++refused;
  }
  EXPECT_EQ(admitted, 4);
  EXPECT_EQ(refused, 252);
  NetCaller other(server.port("telnet"), NetCaller::Kind::telnet, false, "127.0.0.77");
  ASSERT_TRUE(other.connected());
  EXPECT_TRUE(other.wait_for("Name:")) << other.failure();
  std::string log = read_file(dir.file("DOOR.LOG"));
  EXPECT_EQ(count(log, "Refused: telnet from 127.0.0.1:"), 1) << log;
  EXPECT_NE(log.find("(4 lines of 127.0.0.1 in use: ServeLinesPerAddress)"), std::string::npos) << log;
  EXPECT_EQ(server.stop(), 0);
}

TEST(Lines, TheSettingsOfTheShareAndTheSysopsOwnAddresses) {
  struct Case {
    std::vector<std::string> config;
    int admitted;  // of three lines from 127.0.0.1
  } cases[] = {
      {{"ServeLinesPerAddress 2"}, 2},
      {{"ServeLinesPerAddress 2", "ServeOwnAddresses 10.1.1.1 127.0.0.1"}, 3},
      // On an IPv6 port an IPv4 caller is still its IPv4 address.
      {{"ServeAddress ::ffff:127.0.0.1", "ServeLinesPerAddress 2", "ServeOwnAddresses 127.0.0.1"}, 3},
  };
  for (const Case& c : cases) {
    GameDir dir;
    ASSERT_TRUE(dir.ok()) << dir.error();
    std::vector<std::string> config = {"WebPort Off", "SSHPort Off"};
    config.insert(config.end(), c.config.begin(), c.config.end());
    Server server(dir, config);
    ASSERT_TRUE(server.ok()) << server.error();
    std::vector<std::unique_ptr<NetCaller>> lines;
    int admitted = 0;
    for (int i = 0; i < 3; ++i) {
      lines.push_back(std::make_unique<NetCaller>(server.port("telnet")));
      admitted += lines.back()->wait_for("Name:", 3000);
    }
    EXPECT_EQ(admitted, c.admitted) << c.config.back();
    EXPECT_TRUE(server.wait_output("Connect: telnet from 127.0.0.1:")) << server.output();
    EXPECT_EQ(server.stop(), 0);
  }
}

// A new account never enters an agent of its name that some other caller
// made: a BBS door's caller, local play, the sysop's tools.
TEST(Agents, ANewAccountNeverTakesAnAgentItDidNotMake) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  {
    // A BBS door's caller makes the agent, as the BBS names her.
    harness::PtyProgram door(game_fixture::door_play(dir, dir.door_sys("Anna Berg", 1), 1));
    ASSERT_TRUE(game_fixture::new_agent(door, "ANNAB")) << door.last_failure();
    door.type("Q");
    ASSERT_EQ(door.wait_exit(), 10) << door.last_failure();
  }
  Server server(dir, {"WebPort Off", "SSHPort Off", "ServeNodes 2"});
  ASSERT_TRUE(server.ok()) << server.error();

  // Asked for another name when the account is opened ...
  NetCaller stranger(server.port("telnet"));
  ASSERT_TRUE(stranger.wait_for("Name:")) << stranger.failure();
  stranger.type("new\r");
  for (const char* name : {"Anna Berg", "anna berg"}) {
    ASSERT_TRUE(stranger.wait_for("Name (2 to 12")) << stranger.failure();
    stranger.type(std::string(name) + "\r");
    EXPECT_TRUE(wait_count(stranger, "That name is taken by an agent of this game; choose another.",
                           name[0] == 'A' ? 1 : 2))
        << name << stranger.failure();
  }
  EXPECT_FALSE(stranger.screen().contains("Password (6"));
  EXPECT_EQ(read_file(dir.file("ACCOUNTS.TXT")).find("Anna Berg"), std::string::npos);

  // ... and refused at its login when the agent came after the account.
  serve_fixture::add_account(dir, "Cleo Dahl", "secret98");
  game_fixture::add_agent(dir, "Cleo Dahl", "CLEO");
  NetCaller cleo(server.port("telnet"));
  ASSERT_TRUE(cleo.wait_for("Name:")) << cleo.failure();
  try_login(cleo, "Cleo Dahl", "secret98");
  EXPECT_TRUE(cleo.wait_for("An agent of this game already has the name Cleo Dahl")) << cleo.failure();
  EXPECT_TRUE(cleo.wait_closed());
  EXPECT_EQ(server.output().find("Cleo Dahl plays"), std::string::npos) << server.output();
  EXPECT_EQ(game_fixture::read_agent(dir, "Cleo Dahl")->num("p_node"), 0);

  // The door's caller goes on playing her agent from the BBS.
  harness::PtyProgram door(game_fixture::door_play(dir, dir.door_sys("Anna Berg", 3), 3));
  ASSERT_TRUE(game_fixture::known_agent(door)) << door.last_failure();
  EXPECT_TRUE(door.screen().contains("ANNAB")) << door.screen().dump();
  door.type("Q");
  EXPECT_EQ(door.wait_exit(), 10) << door.last_failure();
  EXPECT_EQ(server.stop(), 0);
}

// A name the accounts file would read as something else: a line of one is
// logged and skipped (its password opens nothing), and no new account
// takes one.
TEST(AccountNames, WhatTheFileWouldMisreadIsLoggedAndRefused) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  dir.write("ACCOUNTS.TXT", "# accounts\n#Bob\t" + serve::hash_password("secret99") + "\t-\n");
  chmod(dir.file("ACCOUNTS.TXT").c_str(), 0600);
  Server server(dir, {"WebPort Off", "SSHPort Off"});
  ASSERT_TRUE(server.ok()) << server.error();
  ASSERT_TRUE(server.wait_output("Accounts: ")) << server.output();
  EXPECT_NE(read_file(dir.file("DOOR.LOG")).find("ACCOUNTS.TXT line 2: \"#Bob\" is no account name"),
            std::string::npos)
      << read_file(dir.file("DOOR.LOG"));
  NetCaller caller(server.port("telnet"));
  ASSERT_TRUE(caller.wait_for("Name:")) << caller.failure();
  try_login(caller, "#Bob", "secret99");
  ASSERT_TRUE(wait_count(caller, kWrong, 1)) << caller.failure();
  caller.type("new\r");
  // The dialogue takes blanks off the ends and tabs out of what is typed.
  for (const char* name : {"#Bob", "  #Bob "}) {
    ASSERT_TRUE(caller.wait_for("Name (2 to 12")) << caller.failure();
    caller.type(std::string(name) + "\r");
  }
  EXPECT_TRUE(wait_count(caller, "A name does not begin with #.", 2)) << caller.failure();
  caller.type("Bob\t\r");
  EXPECT_TRUE(caller.wait_for("Password (6")) << caller.failure();
  EXPECT_EQ(server.stop(), 0);
}

// The agent an account made is recorded with it: the account comes back to
// it, and once the sysop removes the account nobody opens the name again to
// play it. An account of an older server takes the agent of its name.
TEST(Agents, AnAccountKeepsItsAgentAndNobodyElseReopensIt) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::add_agent(dir, "Eve", "EVIE");
  dir.write("ACCOUNTS.TXT", "Eve\t" + serve::hash_password("secret97") + "\n");
  chmod(dir.file("ACCOUNTS.TXT").c_str(), 0600);
  Server server(dir, {"WebPort Off", "SSHPort Off"});
  ASSERT_TRUE(server.ok()) << server.error();
  {
    NetCaller dora(server.port("telnet"));
    ASSERT_TRUE(serve_fixture::open_account(dora, "Dora", "secret99")) << dora.failure();
    ASSERT_TRUE(serve_fixture::new_agent(dora, "Dodo")) << dora.failure();
    dora.type("Q");
    ASSERT_TRUE(dora.wait_for("Thank you for playing")) << dora.failure();
  }
  {
    NetCaller eve(server.port("telnet"));
    ASSERT_TRUE(serve_fixture::log_in(eve, "Eve", "secret97")) << eve.failure();
    ASSERT_TRUE(serve_fixture::new_agent(eve, "EVIE")) << eve.failure();
    eve.type("Q");
    ASSERT_TRUE(eve.wait_for("Thank you for playing")) << eve.failure();
  }
  ASSERT_TRUE(server.wait_output("the game of Eve ended"));
  std::string accounts = read_file(dir.file("ACCOUNTS.TXT"));
  EXPECT_NE(accounts.find("\nDora\t$argon2id$"), std::string::npos) << accounts;
  EXPECT_NE(accounts.find("\tDodo\n"), std::string::npos) << accounts;
  EXPECT_NE(accounts.find("\tEVIE\n"), std::string::npos) << accounts;
  {
    NetCaller dora(server.port("telnet"));
    ASSERT_TRUE(serve_fixture::log_in(dora, "Dora", "secret99")) << dora.failure();
    ASSERT_TRUE(serve_fixture::new_agent(dora, "Dodo")) << dora.failure();
    EXPECT_TRUE(dora.screen().contains("Dodo")) << dora.failure();
    dora.type("Q");
    ASSERT_TRUE(dora.wait_for("Thank you for playing")) << dora.failure();
  }
  // The sysop removes Dora's line; a stranger tries the name.
  size_t at = accounts.find("\nDora\t");
  accounts.erase(at + 1, accounts.find('\n', at + 1) - at);
  dir.write("ACCOUNTS.TXT", accounts);
  NetCaller stranger(server.port("telnet"));
  ASSERT_TRUE(stranger.wait_for("Name:")) << stranger.failure();
  stranger.type("new\r");
  ASSERT_TRUE(stranger.wait_for("Name (2 to 12")) << stranger.failure();
  stranger.type("Dora\r");
  EXPECT_TRUE(stranger.wait_for("That name is taken by an agent of this game")) << stranger.failure();
  EXPECT_EQ(server.stop(), 0);
}

// One account plays one call: a second login is refused with where the
// account plays, or (ServeSecondLogin EndFirst) the first call ends through
// the game's hang-up path, its agent saved, and the second plays.
TEST(SecondLogin, IsRefusedWhileTheAccountPlays) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  Server server(dir, {"WebPort Off", "SSHPort Off"});
  ASSERT_TRUE(server.ok()) << server.error();
  NetCaller first(server.port("telnet"));
  ASSERT_TRUE(serve_fixture::open_account(first, "Anna", "secret99")) << first.failure();
  ASSERT_TRUE(serve_fixture::new_agent(first, "Annie")) << first.failure();
  NetCaller second(server.port("telnet"));
  ASSERT_TRUE(second.wait_for("Name:")) << second.failure();
  try_login(second, "anna", "secret99");
  EXPECT_TRUE(second.wait_for("Anna is playing on node 1 already (telnet)")) << second.failure();
  EXPECT_TRUE(second.wait_closed());
  EXPECT_EQ(count(server.output(), "Anna plays"), 1) << server.output();
  first.type("Q");
  EXPECT_TRUE(first.wait_for("Thank you for playing Xybor, Anna")) << first.failure();
  EXPECT_EQ(server.stop(), 0);
}

TEST(SecondLogin, EndsTheFirstCallWhenTheSysopSaysSo) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  Server server(dir, {"WebPort Off", "SSHPort Off", "ServeSecondLogin EndFirst"});
  ASSERT_TRUE(server.ok()) << server.error();
  NetCaller first(server.port("telnet"));
  ASSERT_TRUE(serve_fixture::open_account(first, "Anna", "secret99")) << first.failure();
  ASSERT_TRUE(serve_fixture::new_agent(first, "Annie")) << first.failure();
  NetCaller second(server.port("telnet"));
  ASSERT_TRUE(second.wait_for("Name:")) << second.failure();
  try_login(second, "Anna", "secret99");
  EXPECT_TRUE(first.wait_for("Your account has logged in on another line")) << first.failure();
  EXPECT_TRUE(first.wait_for("Your agent is saved")) << first.failure();
  EXPECT_TRUE(first.wait_closed());
  ASSERT_TRUE(serve_fixture::new_agent(second, "Annie")) << second.failure();
  EXPECT_TRUE(second.screen().contains("Annie")) << second.failure();
  std::string out = server.output();
  EXPECT_LT(out.find("node 1: free; the game of Anna ended"), out.rfind("Anna plays")) << out;
  second.type("Q");
  EXPECT_TRUE(second.wait_for("Thank you for playing Xybor, Anna")) << second.failure();
  EXPECT_EQ(server.stop(), 0);
  int records = 0;
  for (const auto& agent : game_fixture::read_agents(dir)) records += agent.text("p_name") == "Anna";
  EXPECT_EQ(records, 1);
}

// CPU time the process has used, in clock ticks.
long cpu_ticks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t at = text.rfind(')');
  if (at == std::string::npos) return -1;
  std::istringstream fields(text.substr(at + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
  long utime = 0, stime = 0;
  fields >> utime >> stime;
  return utime + stime;
}

// At its descriptor limit the server rests its listeners (and says so once)
// instead of spinning; the caller in play goes on, and once lines close new
// callers come in again.
TEST(Descriptors, AtTheLimitTheServerWaitsInsteadOfSpinning) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  Server server(dir, {"WebPort Off", "SSHPort Off", "ServeLinesPerAddress 256"}, 100);
  ASSERT_TRUE(server.ok()) << server.error();
  NetCaller anna(server.port("telnet"));
  ASSERT_TRUE(serve_fixture::open_account(anna, "Anna", "secret99")) << anna.failure();
  ASSERT_TRUE(serve_fixture::new_agent(anna, "Annie")) << anna.failure();

  std::vector<std::unique_ptr<NetCaller>> crowd;
  for (int i = 0; i < 130; ++i) crowd.push_back(std::make_unique<NetCaller>(server.port("telnet")));
  ASSERT_TRUE(server.wait_output("cannot take new connections")) << server.output();
  long before = cpu_ticks(server.pid());
  std::this_thread::sleep_for(std::chrono::seconds(2));
  long used = cpu_ticks(server.pid()) - before;
  // A loop that spins uses the whole two seconds.
  EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 2) << used << " ticks";

  size_t seen = anna.received().size();
  anna.type("S");
  EXPECT_TRUE(anna.wait_bytes(seen)) << anna.failure();
  crowd.clear();
  NetCaller late(server.port("telnet"));
  EXPECT_TRUE(late.wait_for("Name:", 10000)) << late.failure();
  std::string log = read_file(dir.file("DOOR.LOG"));
  EXPECT_EQ(count(log, "Serve: cannot take new connections: Too many open files"), 1) << log;
  EXPECT_EQ(server.stop(), 0);
}

// A caller may type the password at Name: the log names only accounts.
TEST(FailedLogin, TheLogKeepsNoTextTypedAtNameUnlessAnAccountsName) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  serve_fixture::add_account(dir, "Anna", "secret99");
  Server server(dir, {"WebPort Off"});
  ASSERT_TRUE(server.ok()) << server.error();
  NetCaller telnet(server.port("telnet"));
  ASSERT_TRUE(telnet.wait_for("Name:")) << telnet.failure();
  try_login(telnet, "secret99", "x");
  ASSERT_TRUE(wait_count(telnet, kWrong, 1)) << telnet.failure();
  try_login(telnet, "Anna", "hunter22");
  ASSERT_TRUE(wait_count(telnet, kWrong, 2)) << telnet.failure();
  NetCaller ssh(server.port("SSH"), "pass4word", "x");
  EXPECT_FALSE(ssh.connected());
  ASSERT_TRUE(server.wait_output("(SSH from 127.0.0.1")) << server.output();
  ASSERT_TRUE(server.wait_output("Login failed: no account of that name, attempt 1 (SSH")) << server.output();
  std::string log = read_file(dir.file("DOOR.LOG"));
  EXPECT_NE(log.find("Login failed: no account of that name, attempt 1 (telnet"), std::string::npos) << log;
  EXPECT_NE(log.find("Login failed: name \"Anna\", attempt 2 (telnet"), std::string::npos) << log;
  for (const char* secret : {"secret99", "hunter22", "pass4word"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << "\n" << log;
  EXPECT_EQ(server.stop(), 0);
}

// The accounts and the SSH host key found open to others are named in the
// log and made 0600 at the start.
TEST(Secrets, FilesOpenToOthersAreWarnedAboutAndMadePrivate) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  serve_fixture::add_account(dir, "Anna", "secret99");
  {
    Server first(dir, {"WebPort Off", "TelnetPort Off"});
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(first.stop(), 0);
  }
  struct Case {
    const char* file;
    mode_t mode;
  } cases[] = {{"ACCOUNTS.TXT", 0644}, {"SSHHOST.KEY", 0640}};
  for (const Case& c : cases) ASSERT_EQ(chmod(dir.file(c.file).c_str(), c.mode), 0) << c.file;
  Server server(dir, {"WebPort Off", "TelnetPort Off"});
  ASSERT_TRUE(server.ok()) << server.error();
  std::string log = read_file(dir.file("DOOR.LOG"));
  for (const Case& c : cases) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(c.mode));
    EXPECT_NE(log.find(std::string("Serve: ") + c.file + " was open to others (mode " + mode + "); made 0600"),
              std::string::npos)
        << c.file << "\n" << log;
    struct stat st {};
    ASSERT_EQ(stat(dir.file(c.file).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << c.file;
  }
  EXPECT_EQ(server.stop(), 0);
}

}  // namespace
