/*
 * Builds a temporary game directory with the data program, starts the game in it under a scripted
 * clock and dice, plays it up to the map, and reads or edits its tables directly. A GameDir's path
 * runs through it all: drop files are written below it, the program runs in it, and each table
 * helper opens its table there and closes it before returning, so no table stays open between
 * calls. SocketCaller takes the place of the caller's terminal when the door talks over a socket.
 */
#include "tests/game/fixture.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/table/d4.h"

namespace game_fixture {

namespace fs = std::filesystem;

namespace {

// Returns an empty string on success and the reason otherwise, so GameDir can use the result as
// error_ unchanged. The quotes keep a path with blanks one argument, and 2>&1 brings in the
// program's error text.
std::string run_capture(const std::vector<std::string>& args) {
  std::string command;
  for (const std::string& a : args) command += "'" + a + "' ";
  command += "2>&1";
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // The output is read to its end first, so the child cannot stall on a full pipe. Death by a
    // signal counts as a failure too.
    int status = pclose(p);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      out = "xybor-data failed: " + out;
    else
      out.clear();
  } else {
    out = "cannot start xybor-data";
  }
  return out;
}

std::vector<std::string> play_env(const Play& play) {
  std::vector<std::string> env = {"LC_ALL=C", "LANG=C", "XYBOR_TEST_DATE=" + play.date,
                                  "XYBOR_TEST_TIME=" + std::to_string(play.time_of_day)};
  if (!play.random.empty())
    env.push_back("XYBOR_TEST_RANDOM=" + play.random);
  else
    env.push_back("XYBOR_TEST_RANDOM");
  return env;
}

// Table fields are padded to their width, so blanks go from both ends: "  42 " gives "42", and an
// all-blank field gives an empty string.
std::string trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t start = s.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : s.substr(start);
}

// The table store on the game directory, opened shared, for one access.
class Table {
 public:
  // data() is null when the table did not open, so users test it first. The DATA4 pointer is good
  // only while this object lives; results are copied into an Agent before it goes.
  Table(const GameDir& dir, const std::string& name) {
    d4init(&code_);
    code_.read_only = 0;
    data_ = d4open(&code_, dir.file(name).c_str());
  }
  ~Table() { d4init_undo(&code_); }
  DATA4* data() const { return data_; }

 private:
  CODE4 code_;
  DATA4* data_ = nullptr;
};

Agent read_current(DATA4* data) {
  Agent agent;
  for (int j = 1; j <= d4num_fields(data); ++j) {
    FIELD4* f = d4field_j(data, j);
    std::string name = f4name(f);
    // Lower case lets tests write p_rank however the table spells it. The cast is needed because
    // tolower is undefined for a negative char.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    agent.fields[name] = trim(f4str(f));
  }
  agent.deleted = d4deleted(data) != 0;
  return agent;
}

void assign(DATA4* data, const std::string& field, const std::string& value) {
  FIELD4* f = d4field(data, field.c_str());
  // A field the table lacks is passed over without an error, so a misspelled name leaves the
  // record as it was.
  if (f != nullptr) f4assign(f, value.c_str());
}

// Walks the records with no tag selected and stops on the match, because the callers then read or
// change the current record. Deleted records are skipped, and upper and lower case must match.
bool seek_name(DATA4* data, const std::string& name) {
  d4tag_select(data, nullptr);
  for (d4top(data); !d4eof(data); d4skip(data, 1)) {
    if (d4deleted(data)) continue;
    if (trim(f4str(d4field(data, "p_name"))) == name) return true;
  }
  return false;
}

}  // namespace

GameDir::GameDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/xybor-game-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable buffer with its closing
  // zero. If it fails, path_ stays empty and the destructor removes nothing.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) {
    error_ = "cannot make a temporary directory";
    return;
  }
  path_ = buf.data();
  // XYBOR_TEST_CONTENT names another content folder to build from.
  std::vector<std::string> build = {XYBOR_DATA_PROGRAM, "build", path_};
  if (const char* content = std::getenv("XYBOR_TEST_CONTENT"); content && *content) {
    build.push_back("--content");
    build.push_back(content);
  }
  error_ = run_capture(build);
}

GameDir::~GameDir() {
  // Setting XYBOR_KEEP_GAME, even to nothing, keeps the directory for a look after a failure. The
  // error_code form of remove_all reports trouble instead of throwing from a destructor.
  if (!path_.empty() && std::getenv("XYBOR_KEEP_GAME") == nullptr) {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
}

void GameDir::write(const std::string& name, const std::string& text) const {
  std::ofstream out(file(name), std::ios::binary);
  out << text;
}

void GameDir::config(std::initializer_list<std::string> lines) const {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  write("XYBOR.CFG", text);
}

std::string GameDir::door_sys(const std::string& caller, int node) const {
  std::string drop = file("node" + std::to_string(node));
  fs::create_directories(drop);
  std::string node_text = std::to_string(node);
  std::vector<std::string> v(52, "0");
  v[0] = "COM0:";
  v[1] = "38400";
  v[2] = "8";
  v[3] = node_text;
  v[4] = "38400";
  v[5] = "Y";
  v[6] = "Y";
  v[7] = "Y";
  v[8] = "Y";
  v[9] = caller;
  v[10] = "Testville";
  v[11] = "555-0100";
  v[12] = "555-0101";
  v[13] = "secret";
  v[14] = "100";
  v[15] = "1";
  v[16] = "01/01/95";
  v[17] = "3600";
  v[18] = "60";
  v[19] = "GR";
  v[20] = "24";
  v[21] = "Y";
  v[34] = "The Sysop";
  v[35] = caller;
  v[38] = "Y";
  std::string text;
  for (const std::string& l : v) text += l + "\r\n";
  std::ofstream(drop + "/DOOR.SYS", std::ios::binary) << text;
  return drop;
}

std::string GameDir::door32_sys(const std::string& caller, int node, int fd) const {
  std::string drop = file("node" + std::to_string(node));
  fs::create_directories(drop);
  std::string text = "2\r\n" + std::to_string(fd) + "\r\n38400\r\nTestBBS 1.0\r\n1\r\n" + caller +
                     "\r\n" + caller + "\r\n100\r\n60\r\n1\r\n" + std::to_string(node) + "\r\n";
  std::ofstream(drop + "/DOOR32.SYS", std::ios::binary) << text;
  return drop;
}

harness::ProgramOptions program(const GameDir& dir, std::vector<std::string> args,
                                const Play& play) {
  harness::ProgramOptions options;
  options.path = XYBOR_GAME_PROGRAM;
  options.args = std::move(args);
  options.env = play_env(play);
  options.cwd = dir.path();
  return options;
}

harness::ProgramOptions local_play(const GameDir& dir, const std::string& caller,
                                   const Play& play) {
  return program(dir, {"local", caller}, play);
}

harness::ProgramOptions door_play(const GameDir& dir, const std::string& dropdir, int node,
                                  const Play& play) {
  return program(dir, {dropdir, std::to_string(node)}, play);
}

harness::ProgramOptions maint_run(const GameDir& dir, const Play& play) {
  return program(dir, {"maint"}, play);
}

namespace {

// Passes "Any Key..." pauses and the sex question until the map and the
// status box are up and the program waits for a command.
bool advance_to_map(harness::PtyProgram& game, char sex) {
  // A pause or question on the screen is answered before the status box counts as arrival. The
  // check for an ended program comes last, so its final screen is still read.
  for (int step = 0; step < 12; ++step) {
    game.wait_quiet(120, 3000);
    const harness::Screen& s = game.screen();
    if (s.contains("Any Key")) {
      game.type(" ");
      continue;
    }
    if (s.contains("ale or")) {
      game.type(std::string(1, sex));
      continue;
    }
    if (s.contains("Gleckles:")) return true;
    if (!game.running()) return false;
  }
  return game.wait_for("Gleckles:", 1000);
}

}  // namespace

bool to_alias_prompt(harness::PtyProgram& game) {
  if (!game.wait_for("Any Key")) return false;
  game.type(" ");
  if (!game.wait_for("smiley")) return false;
  game.type("Y");
  return game.wait_for("alias");
}

bool new_agent(harness::PtyProgram& game, const std::string& alias, char sex) {
  if (!to_alias_prompt(game)) return false;
  game.type(alias + "\r");
  return advance_to_map(game, sex);
}

// The 'M' is typed only if the sex question comes up.
bool known_agent(harness::PtyProgram& game) { return advance_to_map(game, 'M'); }

// If socketpair fails, both descriptors stay -1: type and pump then do nothing and wait_for gives
// up at once.
SocketCaller::SocketCaller() {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0) {
    fd_ = pair[0];
    door_fd_ = pair[1];
  }
}

SocketCaller::~SocketCaller() {
  if (fd_ >= 0) close(fd_);
  release_door_end();
}

// A copy of the program's end left open here would keep the socket alive after the program exits,
// so the caller would not see it close. Setting -1 makes a second call harmless.
void SocketCaller::release_door_end() {
  if (door_fd_ >= 0) close(door_fd_);
  door_fd_ = -1;
}

void SocketCaller::hang_up() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void SocketCaller::type(const std::string& keys) {
  if (fd_ < 0) return;
  for (char c : keys) {
    // One key a write, as a caller types; Enter goes as telnet's CR NUL.
    if (c == '\r') {
      const char enter[2] = {'\r', '\0'};
      (void)!::write(fd_, enter, 2);
    } else {
      (void)!::write(fd_, &c, 1);
    }
    pump(5);
  }
}

void SocketCaller::pump(int timeout_ms) {
  if (fd_ < 0) return;
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return;
  char buf[4096];
  ssize_t n = ::read(fd_, buf, sizeof buf);
  if (n <= 0) return;
  // Telnet commands are not screen data: IAC IAC is a 255, IAC WILL/WONT/
  // DO/DONT x and IAC SB ... IAC SE are dropped, other IAC x too.
  std::string data;
  // iac_state_ outlives the call because a command may be split between two reads. 0 is plain
  // data, 1 follows an IAC, 2 awaits the option byte, 3 is inside a subnegotiation and 4 follows
  // an IAC in it. The bytes 255 251 1 65 go through 0, 1, 2, 0 and leave just "A".
  for (ssize_t i = 0; i < n; ++i) {
    unsigned char b = static_cast<unsigned char>(buf[i]);
    switch (iac_state_) {
      case 0:
        if (b == 255) iac_state_ = 1; else data += static_cast<char>(b);
        break;
      case 1:
        if (b == 255) { data += static_cast<char>(b); iac_state_ = 0; }
        else if (b >= 251 && b <= 254) iac_state_ = 2;
        else if (b == 250) iac_state_ = 3;
        else iac_state_ = 0;
        break;
      case 2: iac_state_ = 0; break;
      case 3: if (b == 255) iac_state_ = 4; break;
      // Only SE (240) ends a subnegotiation; after another byte, a doubled 255 included, it goes
      // on.
      default: iac_state_ = b == 240 ? 0 : 3; break;
    }
  }
  screen_.feed(data);
}

// Text already on the screen is found even after hang_up. Time is counted in rounds of 20 ms, so
// 5000 allows 250 rounds.
bool SocketCaller::wait_for(const std::string& utf8, int timeout_ms) {
  long waited = 0;
  while (!screen_.contains(utf8)) {
    if (waited >= timeout_ms || fd_ < 0) return false;
    pump(20);
    waited += 20;
  }
  return true;
}

void SocketCaller::wait_quiet(int quiet_ms, int timeout_ms) {
  long waited = 0;
  std::string before = screen_.text();
  long still = 0;
  // Quiet means the screen's text stays the same for enough rounds in a row: 150 ms is 15 rounds
  // of 10, and a change starts the count again. A timeout is not reported.
  while (waited < timeout_ms && still < quiet_ms) {
    pump(10);
    waited += 10;
    std::string now = screen_.text();
    if (now == before) still += 10; else { still = 0; before = now; }
  }
}

long Agent::num(const std::string& stored) const {
  auto it = fields.find(stored);
  // -999999 marks a field that is not there, apart from a stored 0; text that is no number gives
  // 0.
  return it == fields.end() ? -999999 : std::strtol(it->second.c_str(), nullptr, 10);
}

std::string Agent::text(const std::string& stored) const {
  auto it = fields.find(stored);
  return it == fields.end() ? std::string() : it->second;
}

std::vector<Agent> read_agents(const GameDir& dir) { return read_records(dir, "players"); }

// Deleted records are changed too, and a table that does not open is passed over without notice.
void set_records(const GameDir& dir, const std::string& table,
                 std::initializer_list<std::pair<std::string, std::string>> values) {
  Table t(dir, table);
  if (t.data() == nullptr) return;
  d4tag_select(t.data(), nullptr);
  for (d4top(t.data()); !d4eof(t.data()); d4skip(t.data(), 1))
    for (const auto& [field, value] : values) assign(t.data(), field, value);
  d4flush(t.data());
}

std::vector<Agent> read_records(const GameDir& dir, const std::string& table) {
  std::vector<Agent> agents;
  Table t(dir, table);
  if (t.data() == nullptr) return agents;
  d4tag_select(t.data(), nullptr);
  for (d4top(t.data()); !d4eof(t.data()); d4skip(t.data(), 1))
    agents.push_back(read_current(t.data()));
  return agents;
}

std::optional<Agent> read_agent(const GameDir& dir, const std::string& name) {
  Table t(dir, "players");
  if (t.data() == nullptr || !seek_name(t.data(), name)) return std::nullopt;
  return read_current(t.data());
}

bool set_agent(const GameDir& dir, const std::string& name,
               std::initializer_list<std::pair<std::string, std::string>> values) {
  Table t(dir, "players");
  if (t.data() == nullptr || !seek_name(t.data(), name)) return false;
  for (const auto& [field, value] : values) assign(t.data(), field, value);
  d4flush(t.data());
  return true;
}

void add_agent(const GameDir& dir, const std::string& name, const std::string& alias,
               std::initializer_list<std::pair<std::string, std::string>> values) {
  Table t(dir, "players");
  if (t.data() == nullptr) return;
  DATA4* d = t.data();
  d4append_start(d, 0);
  d4blank(d);
  const std::pair<const char*, const char*> fresh[] = {
      {"p_rank", "1"},      {"p_zone", "1"},      {"p_position", "211"}, {"p_flag1a", "2"},
      {"p_msgnum", "1"},    {"p_currmiss", "1"},  {"p_flag3", "1"},      {"p_year", "1995"},
      {"p_month", "10"},    {"p_day", "21"},      {"p_flag3a", "5"},     {"p_flag2a", "1"},
      {"p_missflag", "1"},  {"p_quota", "30"},    {"p_life", "10"},      {"p_maxlife", "10"},
      {"p_lifecaps", "2"},  {"p_flag2c", "25"},   {"p_zapper", "50"},    {"p_battle", "20"},
      {"p_traplim", "3"},   {"p_flag4", "1"},     {"p_flag1", "1"},      {"p_invent3", "2"},
      {"p_invent4", "1"},   {"p_invent5", "1"},   {"p_invent6", "1"},    {"p_invent8", "3"},
      {"p_exper", "100"},
  };
  assign(d, "p_name", name);
  assign(d, "p_alias", alias);
  for (const auto& [field, value] : fresh) assign(d, field, value);
  // The test's values go in after the defaults and so win: p_rank is first "1", then "3" if the
  // test asks for it.
  for (const auto& [field, value] : values) assign(d, field, value);
  d4append(d);
  d4flush(d);
  d4unlock(d);
}

void add_records(const GameDir& dir, const std::string& table, int count,
                 std::initializer_list<std::pair<std::string, std::string>> values) {
  Table t(dir, table);
  if (t.data() == nullptr) return;
  for (int i = 0; i < count; ++i) {
    d4append_start(t.data(), 0);
    d4blank(t.data());
    for (const auto& [field, value] : values) assign(t.data(), field, value);
    d4append(t.data());
  }
  d4flush(t.data());
  d4unlock(t.data());
}

long record_count(const GameDir& dir, const std::string& table) {
  Table t(dir, table);
  // -1 tells a table that did not open from an empty one.
  return t.data() == nullptr ? -1 : d4reccount(t.data());
}

bool mark_deleted(const GameDir& dir, const std::string& table, long recno) {
  Table t(dir, table);
  if (t.data() == nullptr || d4go(t.data(), recno) != 0) return false;
  // The record is only marked: read_records still returns it with deleted set, while seek_name
  // passes it by.
  d4delete(t.data());
  d4flush(t.data());
  return true;
}

int zone_glyph(const GameDir& dir, int zone, int index) {
  Table t(dir, "zone");
  if (t.data() == nullptr) return -1;
  FIELD4* f = d4field(t.data(), ("zone" + std::to_string(zone)).c_str());
  // Cells count from 0 and records from 1, so cell 0 is record 1. f is read after d4go and gives
  // that record's value.
  if (f == nullptr || d4go(t.data(), index + 1) != 0) return -1;
  // The cast keeps glyphs from 128 up positive; a signed 255 would come out as -1, the failure
  // value.
  return static_cast<unsigned char>(f4str(f)[0]);
}

}  // namespace game_fixture
