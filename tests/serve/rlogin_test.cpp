// Boards' callers over RLogin: the start-up and stream codecs and the
// boards file on their own, the accounts of boards' callers, then a real
// server on 127.0.0.1 with Debian's rlogin client (RFC order) and a client
// of this test's own (the other order, and start-ups that are refused).
// Each board of the server tests connects from a loopback address of its
// own, so that one case's failures do not throttle another's.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "serve/accounts.h"
#include "serve/boards.h"
#include "serve/rlogin.h"
#include "tests/harness/pty_program.h"
#include "tests/serve/serve_fixture.h"

namespace {

using game_fixture::GameDir;
using serve::RLoginStartupReader;
using serve_fixture::NetCaller;
using serve_fixture::read_file;
using serve_fixture::Server;

// ---- the codecs ----

TEST(RLoginCodec, StartupReadsTheThreeFieldsAndKeepsWhatFollows) {
  const std::string startup = std::string("\0Anna\0s3cret\0ansi-bbs/38400\0", 28) + "keys";
  // Whole, and a byte at a time (a board's software may send it in pieces).
  for (size_t piece : {startup.size(), size_t{1}}) {
    RLoginStartupReader r;
    std::string rest;
    RLoginStartupReader::State state = RLoginStartupReader::State::more;
    // Once done, the line's bytes are the caller's stream.
    size_t at = 0;
    for (; at < startup.size() && state == RLoginStartupReader::State::more; at += piece)
      state = r.feed(std::string_view(startup).substr(at, piece), rest);
    rest += startup.substr(std::min(at, startup.size()));
    ASSERT_EQ(state, RLoginStartupReader::State::done) << "piece " << piece;
    EXPECT_EQ(r.startup().client_user, "Anna");
    EXPECT_EQ(r.startup().server_user, "s3cret");
    EXPECT_EQ(r.startup().terminal, "ansi-bbs/38400");
    EXPECT_EQ(rest, "keys");
  }
}

TEST(RLoginCodec, BadStartupsAreToldFromShortOnes) {
  struct Case {
    const char* what;
    std::string bytes;
    RLoginStartupReader::State state;
  };
  const std::string long_user(RLoginStartupReader::kUserMax + 1, 'a');
  const std::string long_term(RLoginStartupReader::kTerminalMax + 1, 't');
  const Case cases[] = {
      {"no opening NUL", std::string("Anna\0s\0ansi\0", 12), RLoginStartupReader::State::bad},
      {"client user too long", std::string("\0", 1) + long_user, RLoginStartupReader::State::bad},
      {"server user too long", std::string("\0a\0", 3) + long_user, RLoginStartupReader::State::bad},
      {"terminal too long", std::string("\0a\0b\0", 5) + long_term, RLoginStartupReader::State::bad},
      {"longest fields", std::string("\0", 1) + long_user.substr(1) + '\0' + long_user.substr(1) + '\0' +
                             long_term.substr(1) + '\0',
       RLoginStartupReader::State::done},
      {"cut short", std::string("\0Anna\0s3c", 9), RLoginStartupReader::State::more},
      {"last NUL missing", std::string("\0Anna\0s\0ansi", 12), RLoginStartupReader::State::more},
  };
  for (const Case& c : cases) {
    RLoginStartupReader r;
    std::string rest;
    EXPECT_EQ(r.feed(c.bytes, rest), c.state) << c.what;
    if (c.state == RLoginStartupReader::State::bad) {
      EXPECT_FALSE(r.why().empty()) << c.what;
    }
  }
}

TEST(RLoginCodec, WindowChangesAreTakenOutOfTheStream) {
  // rows 25, cols 80, then pixels; split anywhere, other 0xFF bytes stay data.
  const std::string message("\xff\xff" "ss\x00\x19\x00\x50\x02\x80\x01\x90", 12);
  const std::string stream = "ab" + message + "c\xff" "d\xff\xff" "x";
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    serve::RLoginStream s;
    std::string data;
    bool a = s.feed(std::string_view(stream).substr(0, cut), data);
    bool b = s.feed(std::string_view(stream).substr(cut), data);
    EXPECT_TRUE(a || b) << "cut " << cut;
    EXPECT_EQ(data, "abc\xff" "d\xff\xff" "x") << "cut " << cut;
    EXPECT_EQ(s.cols(), 80);
    EXPECT_EQ(s.rows(), 25);
  }
}

TEST(RLoginCodec, TerminalTypeSaysTheCharacterSetWhereItCan) {
  struct Case {
    const char* terminal;
    serve::TerminalCharset charset;
  };
  const Case cases[] = {
      {"ansi-bbs/38400", serve::TerminalCharset::cp437}, {"ANSI/115200", serve::TerminalCharset::cp437},
      {"syncterm/9600", serve::TerminalCharset::cp437},  {"xterm-utf8/38400", serve::TerminalCharset::utf8},
      {"ansi-UTF-8", serve::TerminalCharset::utf8},      {"xterm-256color/38400", serve::TerminalCharset::unknown},
      {"", serve::TerminalCharset::unknown},             {"vt100/9600", serve::TerminalCharset::unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(serve::charset_of_terminal(c.terminal), c.charset) << c.terminal;
}

// ---- the boards file and the boards' callers' names ----

TEST(RLoginBoards, FileLinesAreBoardsOrNamedProblems) {
  const std::string hash = "$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA";
  const std::string text = "# tag order hash addresses\n"
                           "\n"
                           "ABC NameFirst " + hash + " 10.0.0.1 ::ffff:10.0.0.2\n"
                           "dp SecretFirst " + hash + " 2001:db8::1\n"
                           "TOOLONGTAG NameFirst " + hash + " 10.0.0.3\n"          // 5
                           "AB1 NameFirst " + hash + " 10.0.0.3\n"                 // 6
                           "XY Sideways " + hash + " 10.0.0.3\n"                   // 7
                           "XY NameFirst opensesame 10.0.0.3\n"                     // 8
                           "XY NameFirst " + hash + " board.example.org\n"         // 9
                           "XY NameFirst " + hash + " 10.0.0.2\n"                  // 10: ABC's address
                           "abc NameFirst " + hash + " 10.0.0.4\n"                 // 11: ABC again
                           "XY NameFirst " + hash + "\n";                          // 12: no address
  std::string problems;
  std::vector<serve::Board> boards = serve::parse_boards(text, "BOARDS.TXT", problems);
  ASSERT_EQ(boards.size(), 2u) << problems;
  EXPECT_EQ(boards[0].tag, "ABC");
  EXPECT_EQ(boards[0].order, serve::FieldOrder::name_first);
  EXPECT_EQ(boards[0].addresses, (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
  EXPECT_EQ(boards[1].tag, "dp");
  EXPECT_EQ(boards[1].order, serve::FieldOrder::secret_first);
  EXPECT_EQ(boards[1].secret_hash, hash);
  for (int line = 5; line <= 12; ++line)
    EXPECT_NE(problems.find("BOARDS.TXT line " + std::to_string(line) + ": "), std::string::npos)
        << "line " << line << " in:\n" << problems;
  EXPECT_EQ(problems.find("opensesame"), std::string::npos) << "a secret is never repeated:\n" << problems;
}

TEST(RLoginBoards, BoardAccountNames) {
  struct Case {
    const char* account;
    bool board;
  };
  const Case cases[] = {
      {"Anna@ABC", true},
      {"Anna Lee@abcdefgh", true},
      {"Anna@abcdefghi", false},  // a tag of 9
      {"Anna@AB1", false},
      {"A@ABC", false},           // a name of 1
      {"Anna@", false},
      {"@ABC", false},
      {"Anna", false},
      {" Anna@ABC", false},
      {"#Anna@ABC", false},
      {"An`na@ABC", false},
      {"Anna@Bob@ABC", false},
      {"abcdefghijklmnopqrstuvwxyza@ABCDEFGH", true},   // 27 + 1 + 8: the agents' name field
      {"abcdefghijklmnopqrstuvwxyzab@ABC", false},
  };
  for (const Case& c : cases) EXPECT_EQ(serve::is_board_account(c.account), c.board) << c.account;
  EXPECT_EQ(serve::board_of_account("Anna@ABC"), "ABC");
  // The name field: blanks and the board's own bracketed tag come off.
  for (auto [field, name] : {std::pair{" Anna ", "Anna"}, {"[ABC]Anna", "Anna"}, {"[abc] Anna", "Anna"},
                             {"[XYZ]Anna", "[XYZ]Anna"}, {"ABCAnna", "ABCAnna"}, {"[ABC]", ""}})
    EXPECT_EQ(serve::caller_name_of_field(field, "ABC"), name) << field;
  EXPECT_EQ(serve::board_of_account("Anna"), "");
}

// A board's caller is an account no password opens and no login can make;
// the file keeps it as such, and a password-less line of any other name is
// no account.
TEST(RLoginBoards, BoardCallersAreAccountsWithoutPasswords) {
  GameDir dir;
  const std::string path = dir.file(serve::kAccountsFile);
  {
    serve::Accounts accounts(path);
    std::string spelled, error;
    bool made = false;
    ASSERT_TRUE(accounts.board_caller("Anna@ABC", spelled, made, error)) << error;
    EXPECT_TRUE(made);
    EXPECT_EQ(spelled, "Anna@ABC");
    ASSERT_TRUE(accounts.board_caller("ANNA@abc", spelled, made, error)) << error;
    EXPECT_FALSE(made);
    EXPECT_EQ(spelled, "Anna@ABC");  // the name as first made
    EXPECT_FALSE(accounts.board_caller("Anna", spelled, made, error));
    EXPECT_FALSE(accounts.create("Bob@ABC", "password1", error));
    for (const char* password : {"", "board", "-"}) {
      std::string name = "Anna@ABC";
      EXPECT_EQ(accounts.verify(name, password), serve::Accounts::Check::unknown) << password;
    }
    ASSERT_TRUE(accounts.bind("Anna@ABC", "Zapper", error)) << error;
  }
  // Read back by another server; a hand-made line without a tag is no account.
  dir.write(serve::kAccountsFile, read_file(path) + "Bob\tboard\t-\n");
  serve::Accounts again(path);
  EXPECT_TRUE(again.exists("Anna@ABC"));
  EXPECT_EQ(again.agent("Anna@ABC").alias, "Zapper");
  EXPECT_FALSE(again.exists("Bob"));
  EXPECT_NE(again.take_problems().find("\"Bob\" is no board caller's account"), std::string::npos);
  std::string name = "Bob";
  EXPECT_EQ(again.verify(name, "board"), serve::Accounts::Check::unknown);
}

// ---- a real server ----

using platform::now_ms;

constexpr const char* kSecretA = "PurpleHorse7";  // board AAA, the RFC's order, from 127.0.0.2
constexpr const char* kSecretB = "GreenRiver42";  // board BBB, secret first, from 127.0.0.3

struct Served {
  GameDir dir;
  std::unique_ptr<Server> server;
  int port = 0;

  Served() {
    dir.write("BOARDS.TXT", "# the test's boards\n"
                            "AAA NameFirst " + serve::hash_password(kSecretA) + " 127.0.0.1 127.0.0.2\n"
                            "BBB SecretFirst " + serve::hash_password(kSecretB) + " 127.0.0.3 127.0.0.4 127.0.0.5\n");
    server = std::make_unique<Server>(dir, std::vector<std::string>{"SSHPort Off", "WebPort Off", "RLoginPort 0"});
    if (server->ok() && server->wait_output("Serve: RLogin on")) port = server->port("RLogin");
  }
  std::string log() const { return server->output(); }
};

// A connection from `from` that has sent `bytes`; -1 when it cannot connect.
int connect_from(int port, const std::string& from, const std::string& bytes) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in source{};
  source.sin_family = AF_INET;
  inet_pton(AF_INET, from.c_str(), &source.sin_addr);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  if (!bytes.empty() && send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != ssize_t(bytes.size())) {
    close(fd);
    return -1;
  }
  return fd;
}

// Everything the server sends until it closes the line (or timeout_ms).
std::string read_to_close(int fd, int timeout_ms = 15000) {
  std::string got;
  long end = now_ms() + timeout_ms;
  while (now_ms() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buf[512];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

std::string startup(const std::string& client, const std::string& server, const std::string& terminal) {
  return std::string(1, '\0') + client + '\0' + server + '\0' + terminal + '\0';
}

// A caller of board BBB (secret first) from `from`, answered with the NUL,
// then on the game's screens as a CP437 terminal.
std::unique_ptr<NetCaller> board_b_caller(const Served& s, const std::string& name, const std::string& from) {
  int fd = connect_from(s.port, from, startup(kSecretB, name, "ansi-bbs/38400"));
  if (fd < 0) return nullptr;
  pollfd p{fd, POLLIN, 0};
  char first = 1;
  if (poll(&p, 1, 15000) != 1 || recv(fd, &first, 1, 0) != 1 || first != '\0') {
    close(fd);
    return nullptr;
  }
  return std::make_unique<NetCaller>(NetCaller::DoorSocket{fd});
}

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(RLoginServer, DebiansClientLandsInTheGameAsNameAtTag) {
  std::string rlogin = serve_fixture::find_program("rlogin");
  if (rlogin.empty()) GTEST_SKIP() << "Debian's rlogin client (rsh-client) is not installed";
  // It speaks from a privileged port, as RFC 1282 has it.
  if (geteuid() != 0) GTEST_SKIP() << "rlogin needs root for its privileged source port";
  Served s;
  ASSERT_NE(s.port, 0) << s.server->error() << s.log();
  // -i: the client user name (the caller), -l: the server user name (the secret).
  harness::ProgramOptions o;
  o.path = rlogin;
  o.args = {"-8", "-E", "-i", "Anna", "-l", kSecretA, "-p", std::to_string(s.port), "127.0.0.1"};
  o.env = {"TERM=ansi"};
  {
    harness::PtyProgram client(o);
    // No login of the server's: straight to the game's new agent.
    ASSERT_TRUE(client.wait_for("Any Key", 15000)) << client.last_failure() << s.log();
    EXPECT_FALSE(client.screen().contains("Name:"));
    const size_t from = client.output().size();
    client.type(" ");
    EXPECT_TRUE(game_fixture::walk_to_map(game_fixture::login_line(client), from, "Zapper", 'M'))
        << client.last_failure();
    ASSERT_TRUE(client.wait_for("Gleckles:", 5000)) << client.last_failure();
    // The window's size came through the window-change message.
    EXPECT_TRUE(s.server->wait_output("Window: 80 x 24")) << s.log();
    client.hang_up();
  }
  ASSERT_TRUE(s.server->wait_output("the game of Anna@AAA ended", 30000)) << s.log();
  EXPECT_NE(s.log().find("Login: Anna@AAA (RLogin from 127.0.0.1:"), std::string::npos) << s.log();
  EXPECT_NE(s.log().find("terminal ansi/"), std::string::npos) << s.log();
  auto agents = game_fixture::read_agents(s.dir);
  ASSERT_EQ(agents.size(), 1u);
  EXPECT_EQ(agents[0].text("p_name"), "Anna@AAA");
  EXPECT_EQ(agents[0].text("p_alias"), "Zapper");
  EXPECT_EQ(s.log().find(kSecretA), std::string::npos) << "the secret is never logged";
  EXPECT_EQ(s.server->stop(), 0);
}

TEST(RLoginServer, TheSameCallerAgainGetsTheSameAgentAndTwoBoardsTwo) {
  Served s;
  ASSERT_NE(s.port, 0) << s.server->error() << s.log();
  {
    auto anna = board_b_caller(s, "Anna", "127.0.0.3");
    ASSERT_TRUE(anna) << s.log();
    ASSERT_TRUE(serve_fixture::new_agent(*anna, "Zapper")) << anna->failure();
    EXPECT_FALSE(anna->screen().contains("Password"));
    anna->hang_up();
  }
  ASSERT_TRUE(s.server->wait_output("the game of Anna@BBB ended", 30000)) << s.log();
  {
    // The same caller from the board's other address, named as ENiGMA½'s
    // door-server client names callers: no new agent is asked for.
    auto anna = board_b_caller(s, "[BBB]Anna", "127.0.0.4");
    ASSERT_TRUE(anna) << s.log();
    // A new agent's questions would stop it short of the map.
    for (int step = 0; step < 10 && !anna->screen().contains("Gleckles:"); ++step) {
      anna->wait_quiet(150, 3000);
      if (game_fixture::login_pause(anna->screen())) anna->type(" ");
    }
    ASSERT_TRUE(anna->wait_for("Gleckles:", 5000)) << anna->failure();
    // The sysop's list of calls names the call's transport.
    harness::PtyProgram who(game_fixture::program(s.dir, {"who"}));
    EXPECT_EQ(who.wait_exit(10000), 0);  // with all it wrote read
    EXPECT_NE(who.output().find("Anna@BBB     Zapper       127.0.0.4       RLogin"), std::string::npos) << who.output();
    anna->hang_up();
  }
  long end = now_ms() + 30000;
  while (count(s.log(), "the game of Anna@BBB ended") < 2 && now_ms() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  {
    // Board AAA's Anna is another caller: another account, another agent,
    // whose alias must be another too.
    int fd = connect_from(s.port, "127.0.0.2", startup("Anna", kSecretA, "ansi-bbs/38400"));
    ASSERT_GE(fd, 0);
    char first = 1;
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 15000), 1);
    ASSERT_EQ(recv(fd, &first, 1, 0), 1);
    ASSERT_EQ(first, '\0');
    NetCaller other(NetCaller::DoorSocket{fd});
    ASSERT_TRUE(serve_fixture::new_agent(other, "Blaster")) << other.failure();
    other.hang_up();
  }
  ASSERT_TRUE(s.server->wait_output("the game of Anna@AAA ended", 30000)) << s.log();
  std::map<std::string, std::string> alias_of;
  for (const auto& a : game_fixture::read_agents(s.dir)) alias_of[a.text("p_name")] = a.text("p_alias");
  EXPECT_EQ(alias_of, (std::map<std::string, std::string>{{"Anna@BBB", "Zapper"}, {"Anna@AAA", "Blaster"}}));
  // The server records the new agent with its account once it sees it, at
  // the latest right after the call's end.
  std::string accounts = read_file(s.dir.file(serve::kAccountsFile));
  for (int i = 0; i < 100 && accounts.find("Anna@AAA\tboard\tBlaster\n") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    accounts = read_file(s.dir.file(serve::kAccountsFile));
  }
  EXPECT_NE(accounts.find("Anna@BBB\tboard\tZapper\n"), std::string::npos) << accounts;
  EXPECT_NE(accounts.find("Anna@AAA\tboard\tBlaster\n"), std::string::npos) << accounts;
  // Every line of the server's about the call names board and caller.
  for (const char* line : {"Login: Anna@BBB", "Disconnect: RLogin from 127.0.0.3:"}) {
    size_t at = s.log().find(line);
    ASSERT_NE(at, std::string::npos) << line << "\n" << s.log();
    std::string whole = s.log().substr(at, s.log().find('\n', at) - at);
    EXPECT_NE(whole.find("Anna@BBB"), std::string::npos) << whole;
  }
  // So does every line of the game's own after its start line.
  std::string door_log = read_file(s.dir.file("DOOR.LOG"));
  int game_lines = 0;
  for (size_t at = 0, end; at < door_log.size(); at = end + 1) {
    end = door_log.find('\n', at);
    if (end == std::string::npos) end = door_log.size();
    std::string line = door_log.substr(at, end - at);
    if (line.find("  Xybor serve  ") != std::string::npos || line.find("  node ") == std::string::npos) continue;
    ++game_lines;
    EXPECT_TRUE(line.find("Anna@BBB") != std::string::npos || line.find("Anna@AAA") != std::string::npos) << line;
  }
  EXPECT_GE(game_lines, 6) << door_log;  // a start and an end of each of the three calls
  EXPECT_EQ(s.log().find(kSecretB), std::string::npos) << "the secret is never logged";
  EXPECT_EQ(s.server->stop(), 0);
}

// Each refused at once with RFC 1282's byte 1, logged, counted as a failed
// login of the address, and nothing else changes.
TEST(RLoginServer, BadCallsAreRefusedAndLogged) {
  Served s;
  ASSERT_NE(s.port, 0) << s.server->error() << s.log();
  struct Case {
    const char* what;
    const char* from;
    std::string bytes;
    bool hang_up;      // the client goes before the start-up is whole
    const char* logged;
  };
  const std::string too_long(RLoginStartupReader::kUserMax + 10, 'x');
  const Case cases[] = {
      {"an unknown address", "127.0.0.9", startup(kSecretB, "Anna", "ansi"), false,
       "the address is no board's in BOARDS.TXT"},
      {"a wrong secret", "127.0.0.3", startup("WrongHorse9", "Anna", "ansi"), false, "a wrong secret"},
      {"the other board's secret", "127.0.0.4", startup(kSecretA, "Anna", "ansi"), false, "a wrong secret"},
      {"a start-up cut short", "127.0.0.5", std::string("\0" "GreenRiv", 9), true, "the start-up was cut short"},
      {"an over-long field", "127.0.0.3", std::string(1, '\0') + too_long + '\0', false, "runs past 64 bytes"},
      {"no opening NUL", "127.0.0.4", std::string(kSecretB) + '\0' + "Anna" + '\0' + "ansi" + '\0', false,
       "does not open with a NUL"},
      {"an unusable name", "127.0.0.5", startup(kSecretB, "An`na", "ansi"), false, "the caller's name"},
      {"an over-long name", "127.0.0.5", startup(kSecretB, std::string(30, 'n'), "ansi"), false,
       "the caller's name"},
  };
  int refused = 0;
  for (const Case& c : cases) {
    int fd = connect_from(s.port, c.from, c.bytes);
    ASSERT_GE(fd, 0) << c.what;
    std::string answer;
    if (c.hang_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      close(fd);
    } else {
      answer = read_to_close(fd);
      close(fd);
      EXPECT_FALSE(answer.empty()) << c.what;
      if (!answer.empty()) {
        EXPECT_EQ(answer[0], '\x01') << c.what;
      }
    }
    ++refused;
    long end = now_ms() + 15000;
    while (count(s.log(), "Refused: RLogin from ") < refused && now_ms() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string log = s.log();
    size_t last = log.rfind("Refused: RLogin from ");
    ASSERT_NE(last, std::string::npos) << c.what << "\n" << log;
    std::string line = log.substr(last, log.find('\n', last) - last);
    EXPECT_NE(line.find(std::string("RLogin from ") + c.from + ":"), std::string::npos) << c.what << ": " << line;
    EXPECT_NE(line.find(c.logged), std::string::npos) << c.what << ": " << line;
  }
  std::string log = s.log();
  for (const char* secret : {kSecretA, kSecretB, "WrongHorse9", "GreenRiv"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " logged:\n" << log;
  // No account, no agent, no game; each refusal a failed login of its address.
  EXPECT_EQ(read_file(s.dir.file(serve::kAccountsFile)), "");
  EXPECT_TRUE(game_fixture::read_agents(s.dir).empty());
  EXPECT_EQ(log.find(" plays ("), std::string::npos);
  std::string failed = read_file(s.dir.file("SERVE/FAILED.TXT"));
  for (const char* from : {"127.0.0.9", "127.0.0.3", "127.0.0.4", "127.0.0.5"})
    EXPECT_NE(failed.find(from), std::string::npos) << from << " in:\n" << failed;
  EXPECT_EQ(s.server->stop(), 0);
}

}  // namespace
