// The bytes on the caller's line for what a caller does most, as a BBS runs
// the door (DOOR32.SYS, the caller on standard I/O, a terminal of 80 x 24),
// for ANSI, AVATAR and UTF-8 callers: a returning caller's login (whole and
// screen by screen), a step on plain ground, each of the eight steps, a step
// into a wall, a door into the next zone, entering the center and a step
// inside it, the pages of the rankings, and the store's departments. Each is set against
// the least bytes a terminal needs to get from the screen before to the
// screen after (bench/least_bytes.h), as a ratio.
//
// The real program (the test build, with its scripted clock and dice) runs
// under a pseudo-terminal; what it sends is decoded as the caller's terminal
// would, and the screen before and after each action is the decoded one.
// The benchmarks' time is the whole action as the caller waits for it, to
// its last byte (within a few milliseconds).
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/least_bytes.h"
#include "platform/clock.h"
#include "tests/fixture/game_dir.h"
#include "tests/harness/pty_program.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

constexpr int kZone = 1;  // the first zone: plain ground, walls, a door and the center's door
const char* const kCaller = "Lena Lindqvist";

struct RemoteKind {
  const char* name;
  od::Emulation emulation;
  bool utf8;
};

const RemoteKind kRemotes[] = {
    {"ansi", od::Emulation::ansi, false},
    {"avatar", od::Emulation::avatar, false},
    {"utf8", od::Emulation::ansi, true},
};

struct Result {
  std::size_t bytes = 0, least = 0;
  double ms = 0;
};

// action -> remote -> what it cost
std::map<std::string, std::map<std::string, Result>> results;
std::vector<std::string> order;

void record(const std::string& action, const char* remote, const Result& r) {
  if (!results.count(action)) order.push_back(action);
  Result& slot = results[action][remote];
  slot.bytes += r.bytes;
  slot.least += r.least;
  slot.ms += r.ms;
}

// The decoded caller's screen as a shadow screen.
od::Shadow shadow_of(const harness::Screen& screen) {
  od::Shadow s;
  for (int r = 1; r <= od::kCallerRows; ++r)
    for (int c = 1; c <= od::kCols; ++c) {
      harness::Cell cell = screen.cell(r, c);
      int ch = cell.ch == U' ' ? ' ' : harness::unicode_to_cp437(cell.ch);
      s.set_cell(r, c, od::Cell{static_cast<unsigned char>(ch ? ch : '?'), static_cast<unsigned char>(cell.attribute())});
    }
  s.move(screen.cursor_row(), screen.cursor_col());
  return s;
}

using platform::now_us;

// One call: the program under a pseudo-terminal and the caller's view of it.
class Call {
 public:
  Call(const GameDir& dir, const std::string& drop, const RemoteKind& remote)
      : remote_(remote), game_(options(dir, drop, remote)) {
    mark();
  }

  // Types the keys and waits until the program has settled; what was sent
  // meanwhile counts for the action.
  Result act(const std::string& keys) {
    long start = now_us();
    game_.type(keys);
    return settle(start);
  }
  // What the program sent from its start until it first waits.
  Result opening() { return settle(now_us()); }

  const harness::Screen& screen() { return game_.screen(); }
  PtyProgram& program() { return game_; }

 private:
  static harness::ProgramOptions options(const GameDir& dir, const std::string& drop, const RemoteKind& remote) {
    game_fixture::Play play;
    play.random = "20000";
    harness::ProgramOptions o = game_fixture::door_play(dir, drop, 1, play);
    o.avatar = remote.emulation == od::Emulation::avatar;
    o.utf8 = remote.utf8;
    return o;
  }
  void mark() {
    before_ = bench::terminal_of(shadow_of(game_.screen()), game_.screen().pen_attribute());
    sent_ = game_.output().size();
  }
  // Waits for 120 ms without output; the action took until its last byte.
  Result settle(long start) {
    long last = start;
    std::size_t seen = game_.output().size();
    while (now_us() - last < 120000 && now_us() - start < 10000000) {
      game_.wait_quiet(5, 1000);
      if (game_.output().size() != seen) {
        seen = game_.output().size();
        last = now_us();
      }
    }
    Result r;
    r.ms = static_cast<double>(last - start) / 1000.0;
    r.bytes = game_.output().size() - sent_;
    r.least = bench::least_bytes(before_, shadow_of(game_.screen()), {remote_.emulation, remote_.utf8});
    mark();
    return r;
  }

  RemoteKind remote_;
  PtyProgram game_;
  bench::Terminal before_;
  std::size_t sent_ = 0;
};

// Places in the zone's layout that the actions need.
struct Spots {
  int open = -1;      // a cell with its eight neighbours free
  int wall = -1;      // a free cell with a wall east of it
  int door = -1;      // a free cell with the door to the next zone east of it
  int center = -1;    // a free cell with the center's door north of it
};

Spots find_spots(const GameDir& dir) {
  std::vector<int> g(16 * 54);
  for (int i = 0; i < 16 * 54; ++i) g[static_cast<size_t>(i)] = game_fixture::zone_glyph(dir, kZone, i);
  auto at = [&](int r, int c) { return g[static_cast<size_t>((r - 1) * 54 + (c - 1))]; };
  auto is_free = [&](int r, int c) { return at(r, c) == ' '; };
  auto is_wall = [&](int r, int c) {
    int ch = at(r, c);
    return ch != ' ' && ch != '/' && ch != '\\' && ch != '>' && ch != 4;
  };
  Spots s;
  for (int r = 2; r <= 15; ++r)
    for (int c = 2; c <= 53; ++c) {
      int cell = (r - 1) * 54 + (c - 1);
      bool open = true;
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) open = open && is_free(r + dr, c + dc);
      if (open && s.open < 0 && r > 3) s.open = cell;
      if (is_free(r, c) && is_wall(r, c + 1) && s.wall < 0) s.wall = cell;
      if (is_free(r, c) && c >= 52 && at(r, c + 1) == '/' && s.door < 0) s.door = cell;
      if (is_free(r, c) && at(r - 1, c) == '>' && s.center < 0) s.center = cell;
    }
  return s;
}

std::string write_door32(const GameDir& dir, const RemoteKind& remote) {
  std::string drop = dir.file(std::string("drop-") + remote.name);
  mkdir(drop.c_str(), 0755);
  std::string text = "2\r\n-1\r\n38400\r\nBench BBS\r\n7\r\n" + std::string(kCaller) +
                     "\r\nLena\r\n20\r\n60\r\n" + (remote.emulation == od::Emulation::avatar ? "2" : "1") + "\r\n1\r\n";
  FILE* f = std::fopen((drop + "/DOOR32.SYS").c_str(), "wb");
  if (f) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  return drop;
}

void place(const GameDir& dir, int cell) {
  game_fixture::set_agent(dir, kCaller, {{"p_flag1a", "2"}, {"p_zone", std::to_string(kZone)},
                                         {"p_position", std::to_string(cell)}});
}

// Passes the pauses of the login until the map waits for a command; each
// screen of it counts on its own too.
bool login(Call& call, const char* remote, bool count) {
  Result total = call.opening();
  if (count) record("login opening", remote, total);
  for (int i = 0; i < 16; ++i) {
    const harness::Screen& s = call.screen();
    if (s.contains("Gleckles:") && !s.contains("Any Key")) {
      if (count) record("login", remote, total);
      return true;
    }
    std::string key = s.contains("ale or") ? "M" : " ";
    Result r = call.act(key);
    if (count) record("login key " + std::to_string(i + 1), remote, r);
    total.bytes += r.bytes;
    total.least += r.least;
    total.ms += r.ms;
  }
  std::fprintf(stderr, "the login never reached the map:\n%s\n", call.screen().dump().c_str());
  return false;
}

void run_remote(const GameDir& dir, const Spots& spots, const RemoteKind& remote) {
  dir.config(remote.utf8 ? std::initializer_list<std::string>{"RemoteCharset UTF-8"}
                         : std::initializer_list<std::string>{});
  std::string drop = write_door32(dir, remote);
  {
    place(dir, spots.open);
    Call call(dir, drop, remote);
    if (!login(call, remote.name, true)) return;
    record("step east on plain ground", remote.name, call.act("6"));
    call.act("4");
    const char* names[] = {"7 north-west", "8 north", "9 north-east", "4 west", "6 east", "1 south-west",
                           "2 south", "3 south-east"};
    const char keys[] = {'7', '8', '9', '4', '6', '1', '2', '3'};
    const char back[] = {'3', '2', '1', '6', '4', '9', '8', '7'};
    for (int i = 0; i < 8; ++i) {
      record(std::string("step ") + names[i], remote.name, call.act(std::string(1, keys[i])));
      call.act(std::string(1, back[i]));
    }
    call.act("Q");
  }
  {
    place(dir, spots.wall);
    Call call(dir, drop, remote);
    if (!login(call, remote.name, false)) return;
    record("step into a wall", remote.name, call.act("6"));
    call.act("Q");
  }
  {
    place(dir, spots.door);
    Call call(dir, drop, remote);
    if (!login(call, remote.name, false)) return;
    record("door into the next zone", remote.name, call.act("6"));
    call.act("Q");
  }
  {
    place(dir, spots.center);
    Call call(dir, drop, remote);
    if (!login(call, remote.name, false)) return;
    record("entering the center", remote.name, call.act("8"));
    // A step to a free neighbour of the agent inside the center.
    const harness::Screen& s = call.screen();
    int ar = 0, ac = 0;
    for (int r = 1; r <= 16 && !ar; ++r)
      for (int c = 1; c <= 30; ++c)
        if (s.cell(r, c).ch == U'☻') {
          ar = r;
          ac = c;
          break;
        }
    const struct {
      int dr, dc;
      char key;
    } dirs[] = {{0, 1, '6'}, {0, -1, '4'}, {1, 0, '2'}, {-1, 0, '8'}};
    for (const auto& d : dirs)
      if (ar && s.cell(ar + d.dr, ac + d.dc).ch == U' ') {
        record("step inside the center", remote.name, call.act(std::string(1, d.key)));
        break;
      }
    call.act("Q");
  }
  {
    // The rankings: three pages of agents, and the map again.
    place(dir, spots.open);
    Call call(dir, drop, remote);
    if (!login(call, remote.name, false)) return;
    record("rankings first page", remote.name, call.act("S"));
    record("rankings next page", remote.name, call.act("Y"));
    record("rankings last page", remote.name, call.act("Y"));
    record("back from the rankings", remote.name, call.act(" "));
    call.act("Q");
  }
  {
    // The store's departments, each from the store's floor and back to it.
    game_fixture::set_agent(dir, kCaller, {{"p_flag1a", "1"}});
    Call call(dir, drop, remote);
    if (!login(call, remote.name, false)) return;
    // From the center's entrance through the lobby to the store's floor.
    for (const char* key : {"4", "4", "4", "4", "8", "8", "8", "4", "4"}) call.act(key);
    if (!call.screen().contains("SUPPLY DEPOT")) {
      std::fprintf(stderr, "the store's floor never came:\n%s\n", call.screen().dump().c_str());
      return;
    }
    for (const char* letter : {"A", "B", "C", "D", "E", "F"}) {
      record(std::string("store department ") + letter, remote.name, call.act(letter));
      record("back from a department", remote.name, call.act("X"));
    }
    call.act("Q");
  }
}

void BM_Action(benchmark::State& state, std::string action, std::string remote) {
  const Result& r = results[action][remote];
  for (auto _ : state) {
    benchmark::DoNotOptimize(r.bytes);
    state.SetIterationTime(r.ms / 1000.0);
  }
  state.counters["bytes"] = static_cast<double>(r.bytes);
  state.counters["least"] = static_cast<double>(r.least);
  state.counters["ratio"] = bench::ratio(r.bytes, r.least);
}

}  // namespace

int main(int argc, char** argv) {
  // Each remote plays in a game directory of its own, so that each meets
  // the same agent on the same day.
  for (const RemoteKind& remote : kRemotes) {
    GameDir dir;
    if (!dir.ok()) {
      std::fprintf(stderr, "%s\n", dir.error().c_str());
      return 1;
    }
    game_fixture::add_agent(dir, kCaller, "Lena",
                            {{"p_rank", "6"}, {"p_exper", "30000"}, {"p_year", "1995"}, {"p_month", "10"},
                             {"p_day", "21"}});
    // Agents for three pages of rankings, in a zone the caller never enters.
    for (int i = 0; i < 40; ++i)
      game_fixture::add_agent(dir, "Ranked Agent " + std::to_string(i), "Ranked" + std::to_string(i),
                              {{"p_rank", "4"}, {"p_exper", std::to_string(1000 * (i + 1))}, {"p_zone", "50"}});
    Spots spots = find_spots(dir);
    if (spots.open < 0 || spots.wall < 0 || spots.door < 0 || spots.center < 0) {
      std::fprintf(stderr, "zone %d lacks a place for one of the actions (open %d, wall %d, door %d, center %d)\n",
                   kZone, spots.open, spots.wall, spots.door, spots.center);
      return 1;
    }
    run_remote(dir, spots, remote);
  }
  for (const std::string& action : order)
    for (const RemoteKind& remote : kRemotes)
      benchmark::RegisterBenchmark((action + "/" + remote.name).c_str(), BM_Action, action, remote.name)
          ->UseManualTime()
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
