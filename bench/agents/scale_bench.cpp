// What a step and a door cost as the `players` table grows, and as many
// nodes walk at once. Every node is the real program (the test build) under
// a pseudo-terminal, on a DOOR.SYS of its own.
//
// 1. One caller at 1 000, 10 000 and 100 000 agents (5 agents in the
//    caller's zone, the caller and two of them on line, 5 in the zone its
//    door leads to, the rest spread over the other zones): the time from a
//    key to the last byte of its screen change, p50 and p99, for a step and
//    for a door, each against the same at 1 000 agents; and the system
//    calls a step makes, counted by strace attached to the program.
// 2. 128 nodes walking on a 10 000-agent table (100 agents in every zone):
//    one node's step p99 while the others walk, against its p99 alone.
// 3. 256 callers walking on it: the share of their CPU time in the kernel's
//    spinlock slow path and in the file-lock code (perf attached to them);
//    without perf, the kernel's share of their CPU time from /proc.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/agents/population.h"
#include "bench/hold_nodes.h"
#include "platform/door/nodelock.h"
#include "tests/fixture/game_dir.h"
#include "tests/fixture/world.h"
#include "bench/step_timing.h"
#include "tests/harness/pty_program.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;


// Steps that never showed are counted in failed and leave no time in us, so they don't shift the
// percentiles.
struct Times {
  std::vector<long> us;
  int failed = 0;
  // In milliseconds, from microseconds, and 0 without samples. With 200 samples p99 takes sorted
  // index 198, the second largest; the min keeps p = 1 inside the vector.
  double percentile(double p) const {
    if (us.empty()) return 0;
    std::vector<long> sorted = us;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t i = std::min(sorted.size() - 1, static_cast<std::size_t>(p * static_cast<double>(sorted.size())));
    return static_cast<double>(sorted[i]) / 1000.0;
  }
};



// Values for an agent on a given cell. The zeros in the battle and mission fields keep other
// events from coming between the steps, and the date is the same day that Placed uses.
std::map<std::string, std::string> caller_fields(int zone, int row, int col, int node) {
  return {{"p_flag1a", "2"},  {"p_zone", std::to_string(zone)},
          {"p_position", std::to_string(world::zone_cell(row, col))},
          {"p_rank", "6"},    {"p_exper", "30000"},  {"p_battle", "0"},   {"p_flag2a", "0"},
          {"p_flag4", "0"},   {"p_missflag", "0"},   {"p_year", "1995"},  {"p_month", "10"},
          {"p_day", "21"},    {"p_node", std::to_string(node)}};
}

// The agent has to exist before its fields can be set; each value then goes in by a call of its
// own.
void add_agent(const GameDir& dir, const std::string& name, const std::string& alias,
               const std::map<std::string, std::string>& values) {
  game_fixture::add_agent(dir, name, alias);
  for (const auto& [field, value] : values) game_fixture::set_agent(dir, name, {{field, value}});
}

// ---- 1. the table's size -------------------------------------------------

constexpr int kZone = 5, kNextZone = 15;  // zone 5's right door leads to zone 15
// kDoors counts single passages, so 60 are 30 round trips.
constexpr int kSteps = 200, kDoors = 60;

// What one table size yields: the times come from the untraced run, the calls from a later run
// under strace.
struct SizeResult {
  long agents = 0;
  Times step, door;
  std::map<std::string, double> calls;  // per step, by kind
  double calls_total = 0;
};

// Runs strace as a child attached to the program, makes the steps, and divides the call counts of
// its summary by the number of steps. When strace cannot run there is no summary to read and the
// map comes back empty.
std::map<std::string, double> syscalls_per_step(const GameDir& dir, PtyProgram& g, int steps,
                                                const std::function<void()>& step) {
  const std::string report = dir.file("strace.txt");
  const std::string pid = std::to_string(g.pid());
  const pid_t tracer = fork();
  if (tracer == 0) {
    execlp("strace", "strace", "-c", "-q", "-o", report.c_str(), "-p", pid.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::map<std::string, double> per_step;
  if (tracer < 0) return per_step;
  // Gives strace time to attach, so that the first steps are counted too.
  usleep(300000);
  for (int i = 0; i < steps; ++i) step();
  // An interrupt makes strace detach and write its summary; the wait makes sure that the file is
  // complete before it is read.
  kill(tracer, SIGINT);
  int status = 0;
  waitpid(tracer, &status, 0);
  std::ifstream in(report);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> column;
    for (std::string word; words >> word;) column.push_back(word);
    // Keeps the rows of calls: their first column is a percentage with a point, which the heading
    // and the rules lack, and the sum row ends in "total". The name is taken from the back because
    // the errors column is not always filled. 250 calls over 100 steps give 2.5.
    if (column.size() < 5 || column[0].find('.') == std::string::npos || column.back() == "total") continue;
    per_step[column.back()] = std::stod(column[3]) / steps;
  }
  return per_step;
}

// Builds a fresh game directory with a table of the given size and measures one caller in it. The
// named agents come first, since the crowd is copied from record 1, and the program starts only
// once the table and its index are finished.
bool measure_size(long agents, SizeResult& out) {
  out.agents = agents;
  GameDir dir;
  if (!dir.ok()) return false;
  world::Layout here = world::open_zone(), next = world::open_zone();
  here.put(8, 53, '/');  // right: to zone 15, arriving at (9, 2)
  next.put(8, 2, '/');   // left: back to zone 5, arriving at (9, 53)
  if (!world::write_zone(dir, kZone, here) || !world::write_zone(dir, kNextZone, next)) return false;
  // Starts one cell to the left of the right door, on node 0 because it has not logged in yet.
  add_agent(dir, "Bench Caller", "Bencher", caller_fields(kZone, 8, 52, 0));
  // Four others in the caller's zone (two of them on line), five beyond the door.
  const int cols[] = {10, 20, 30, 40, 45};
  // The first two get nodes 1 and 2, the ones held further down; the other two are off line.
  for (int i = 0; i < 4; ++i)
    add_agent(dir, "Zone Agent " + std::to_string(i), "Zoner" + std::to_string(i),
              caller_fields(kZone, 3 + i, cols[i], i < 2 ? i + 1 : 0));
  for (int i = 0; i < 5; ++i)
    add_agent(dir, "Next Agent " + std::to_string(i), "Nexter" + std::to_string(i), caller_fields(kNextZone, 4 + i, cols[i], 0));
  // The caller, four in its zone and five beyond the door make ten, so the crowd fills up the
  // rest.
  const long crowd = agents - 10;
  if (!bench::add_population(dir.path(), crowd, 1, [](long k) {
        bench::Placed p;
        // Spreads the crowd over 98 zones, leaving out 5 and 15 so that their populations stay the
        // same at every table size. k = 4 gives 5, moved to 6; k = 13 gives 14, moved to 15 and
        // then 16; k = 97 ends at 100.
        int z = 1 + static_cast<int>(k % 98);
        if (z >= kZone) ++z;
        if (z >= kNextZone) ++z;
        p.zone = z;
        p.position = world::zone_cell(2 + static_cast<int>(k % 14), 2 + static_cast<int>((k / 14) % 52));
        p.exper = 1000 + k;
        return p;
      }))
    return false;
  // Nodes 1 and 2 are held before the caller logs in on node 3, so that the two agents marked on
  // line have their nodes taken.
  if (!bench::hold_nodes(dir.path(), {1, 2})) return false;
  PtyProgram g(game_fixture::door_play(dir, dir.door_sys("Bench Caller", 3), 3));
  if (!game_fixture::known_agent(g) || !g.wait_quiet()) {
    std::fprintf(stderr, "the caller never reached the map: %s\n", g.last_failure().c_str());
    return false;
  }
  bool west = false;
  // Paces between columns 52 and 51 of row 8. The flag says which cell the caller stands on and
  // turns after every key, whether or not the step was seen.
  auto step = [&] {
    const long us = bench::timed_key(g, west ? '6' : '4', 8, west ? 52 : 51);
    west = !west;
    return us;
  };
  // Warm-up steps whose times are dropped. Their number is even, so the caller is back on column
  // 52.
  for (int i = 0; i < 20; ++i) step();
  for (int i = 0; i < kSteps; ++i) {
    const long us = step();
    if (us < 0)
      ++out.step.failed;
    else
      out.step.us.push_back(us);
  }
  // The doors need the caller on column 52, beside the right door; this brings it back if the
  // steps above were an odd number.
  if (west) step();
  // Doors: out through the right door, back through the left one, and a
  // step from the arrival cell to the door's side.
  for (int i = 0; i < kDoors / 2 && out.door.failed == 0; ++i) {
    // A braced list is evaluated from left to right, so the way out is finished before the way
    // back begins, and both are timed before the loop body runs.
    for (long us : {bench::timed_key(g, '6', 9, 2), bench::timed_key(g, '8', 9, 53)}) {
      if (us < 0)
        ++out.door.failed;
      else
        out.door.us.push_back(us);
    }
    // From the arrival cell (9, 53) up and left to (8, 52). It is not a door, so its time is not
    // kept, but a failure still counts.
    if (bench::timed_key(g, '7', 8, 52) < 0) ++out.door.failed;
  }
  // After the timings, since a traced program runs slower.
  out.calls = syscalls_per_step(dir, g, 100, [&] { step(); });
  for (const auto& [call, n] : out.calls) out.calls_total += n;
  g.hang_up();
  g.wait_exit();
  return out.step.failed == 0 && out.door.failed == 0;
}

// ---- 2 and 3. many nodes on one table -------------------------------------

struct Walker {
  // Zone, node, row and name all follow from n, so n must be set before the game is started. The
  // walker paces between columns 5 and 6 of its row.
  int n = 0;
  std::unique_ptr<PtyProgram> game;
  bool east = false;
  // Zones 32 and 33 are the lair's and the center's: a login there goes to the center.
  int zone() const {
    // Gives 1 to 31 and 34 to 100: n = 30 stays in 31, n = 31 moves from 32 to 34, and n = 98
    // starts over at zone 1.
    const int z = 1 + n % 98;
    return z >= 32 ? z + 2 : z;
  }
  // Node 99 is the game's own number for local play: no BBS node gets it here.
  int node() const { return n + 1 < 99 ? n + 1 : n + 2; }
  // Walkers of the same zone get different rows: 0, 98 and 196 all walk in zone 1, on rows 2, 3
  // and 4.
  int row() const { return 2 + (n / 98) % 4; }
  int col() const { return 5; }
  char next_key() const { return east ? '4' : '6'; }
  // The cell that next_key leads to. Both depend on east, so it may be turned only after the step.
  int next_col() const { return col() + (east ? 0 : 1); }
  std::string name() const { return "Walker " + std::to_string(n); }
};

// Writes all 100 zones, then the walkers, then the crowd, so that the table has `agents` agents
// with the walkers among them. The walkers are added first because the crowd needs record 1 as its
// template.
bool make_crowd_dir(const GameDir& dir, int walkers, long agents) {
  for (int z = 1; z <= 100; ++z)
    if (!world::write_zone(dir, z, world::open_zone())) return false;
  for (int n = 0; n < walkers; ++n) {
    Walker w;
    w.n = n;
    add_agent(dir, w.name(), "Walker" + std::to_string(n), caller_fields(w.zone(), w.row(), w.col(), 0));
  }
  return bench::add_population(dir.path(), agents - walkers, 1, [](long k) {
    bench::Placed p;
    p.zone = 1 + static_cast<int>(k % 100);
    // Rows 7 to 14, below the walkers' rows 2 to 5, so that nobody stands in their way. Each round
    // of 100 agents moves one row down and every 800 one column on: k = 100 is at (8, 2), k = 800
    // at (7, 3).
    p.position = world::zone_cell(7 + static_cast<int>((k / 100) % 8), 2 + static_cast<int>((k / 800) % 52));
    p.exper = 1000 + k;
    return p;
  });
}

// Logs in the walkers from `from` up to but not including `to`, all at once. Each thread touches
// only its own element, so ws must not change size meanwhile; one failure makes the result false,
// but every thread is still joined.
bool start_walkers(const GameDir& dir, std::vector<Walker>& ws, int from, int to) {
  std::atomic<bool> ok{true};
  std::vector<std::thread> threads;
  for (int i = from; i < to; ++i)
    threads.emplace_back([&, i] {
      Walker& w = ws[static_cast<std::size_t>(i)];
      const int node = w.node();
      w.game = std::make_unique<PtyProgram>(game_fixture::door_play(dir, dir.door_sys(w.name(), node), node));
      if (!game_fixture::known_agent(*w.game) || !w.game->wait_quiet()) ok = false;
    });
  for (auto& t : threads) t.join();
  return ok;
}

// Negative when the step never showed. The side is turned in that case as well.
long walker_step(Walker& w) {
  const long us = bench::timed_key(*w.game, w.next_key(), w.row(), w.next_col());
  w.east = !w.east;
  return us;
}

// The others walk, each a step about every 20 ms, while `during` runs.
void walking(std::vector<Walker>& ws, int from, int to, const std::function<void()>& during, std::atomic<int>& stuck) {
  // Looked at only between steps, so a walker finishes the step it has begun and its east still
  // matches the screen when a later phase uses it again.
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int i = from; i < to; ++i)
    threads.emplace_back([&, i] {
      Walker& w = ws[static_cast<std::size_t>(i)];
      while (!stop) {
        PtyProgram& g = *w.game;
        g.type(std::string(1, w.next_key()));
        const long start = bench::now_us();
        const int row = w.row(), col = w.next_col();
        // The step is done when the glyph stands on the new cell and the cursor is back on the
        // command line's row.
        while (!(g.screen().cell(row, col).ch == U'☻' && g.screen().cursor_row() == 22)) {
          g.wait_quiet(2, 1000);
          if (bench::now_us() - start > 10000000) {
            // Only the first eight print their screen, but all are counted. The counter belongs to
            // the caller of walking and adds up over its calls.
            if (++stuck <= 8) std::fprintf(stderr, "walker %d (node %d) stopped:\n%s\n", w.n, w.node(), g.screen().dump().c_str());
            return;
          }
        }
        w.east = !w.east;
        usleep(20000);
      }
    });
  // Lets the walkers get under way before `during` starts.
  usleep(500000);
  // Runs on the calling thread. If it sends keys to a walker itself, that one must lie outside the
  // range, or two threads would drive one program.
  during();
  stop = true;
  for (auto& t : threads) t.join();
}

// The first 20 steps are a warm-up and are not recorded, not even when they fail.
Times measure_walker(Walker& w, int steps) {
  Times t;
  for (int i = 0; i < 20; ++i) walker_step(w);
  for (int i = 0; i < steps; ++i) {
    const long us = walker_step(w);
    if (us < 0)
      ++t.failed;
    else
      t.us.push_back(us);
  }
  return t;
}

// spin and file_locks mean something only when perf is true; kernel is filled in either way.
struct LockShare {
  bool perf = false;
  double spin = 0, file_locks = 0;  // percent of the callers' samples
  double kernel = 0;                // /proc: percent of their CPU time in the kernel
};

// User or kernel time of a process so far, in clock ticks; 0 when its stat file cannot be read.
long cpu_ticks(int pid, bool kernel) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The program's name stands in parentheses and may hold blanks or parentheses itself, so fields
  // are counted from the last one.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(text.substr(close + 2));
  std::vector<std::string> f;
  for (std::string w; rest >> w;) f.push_back(w);
  // After the name: state(0) ... utime(11) stime(12).
  return f.size() > 12 ? std::stol(f[kernel ? 12 : 11]) : 0;
}

// Reads the callers' CPU ticks, lets perf record them, reads the ticks again, and then takes the
// lock shares out of two perf reports. It sends no keys: the walkers must be kept moving by
// walking meanwhile.
LockShare lock_share(const GameDir& dir, std::vector<Walker>& ws) {
  LockShare share;
  std::string pids;
  long user0 = 0, sys0 = 0;
  for (Walker& w : ws) {
    if (!pids.empty()) pids += ',';
    pids += std::to_string(w.game->pid());
    user0 += cpu_ticks(w.game->pid(), false);
    sys0 += cpu_ticks(w.game->pid(), true);
  }
  const std::string data = dir.file("perf.data");
  const pid_t perf = fork();
  if (perf == 0) {
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    // Call graphs are recorded for the inclusive report below; the sleep ends the recording after
    // three seconds.
    execlp("perf", "perf", "record", "-g", "-o", data.c_str(), "-p", pids.c_str(), "--", "sleep", "3",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (perf > 0) waitpid(perf, &status, 0);
  long user1 = 0, sys1 = 0;
  for (Walker& w : ws) {
    user1 += cpu_ticks(w.game->pid(), false);
    sys1 += cpu_ticks(w.game->pid(), true);
  }
  const long total = (user1 - user0) + (sys1 - sys0);
  // A ratio of ticks, so their length does not matter: 30 user and 70 kernel ticks give 70
  // percent.
  share.kernel = total > 0 ? 100.0 * static_cast<double>(sys1 - sys0) / static_cast<double>(total) : 0;
  // Also taken when perf is not installed, as the child then exits with 127; the kernel share is
  // already set.
  if (perf <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return share;
  auto report = [&](const char* how) {
    const std::string out = dir.file(std::string("perf-") + how + ".txt");
    const std::string cmd = std::string("perf report -i ") + data + " " + how +
                            " --sort sym --stdio -g none > " + out + " 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return std::string();
    std::ifstream in(out);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  // Adds up the percentages of the named symbols in a report. A line such as "12.50%  [k]
  // _raw_spin_lock" is split behind the bracket, and atof stops at the percent sign, giving 12.5.
  auto percent_of = [](const std::string& text, const std::vector<std::string>& symbols, bool sum) {
    double total_percent = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (line.empty() || line[0] == '#') continue;
      const std::size_t at = line.find("] ");
      if (at == std::string::npos) continue;
      std::string name = line.substr(at + 2);
      while (!name.empty() && (name.back() == ' ' || name.back() == '\r')) name.pop_back();
      for (const std::string& s : symbols) {
        // The whole name has to match, or _raw_spin_lock would also catch _raw_spin_lock_irq.
        if (name != s) continue;
        std::istringstream words(line);
        std::string first;
        words >> first;
        const double p = std::atof(first.c_str());
        total_percent = sum ? total_percent + p : std::max(total_percent, p);
      }
    }
    return total_percent;
  };
  const std::string self = report("--no-children");
  const std::string children = report("--children");
  if (self.empty() || children.empty()) return share;
  share.perf = true;
  // From the self report, because these functions call one another and inclusive figures would
  // count a sample twice. The file locks below use the inclusive report, so that the work they
  // call is counted with them.
  share.spin = percent_of(self, {"native_queued_spin_lock_slowpath", "queued_spin_lock_slowpath",
                                 "__pv_queued_spin_lock_slowpath", "pv_queued_spin_lock_slowpath", "_raw_spin_lock",
                                 "_raw_spin_lock_irq", "_raw_spin_lock_irqsave"},
                          true);
  share.file_locks = percent_of(children, {"posix_lock_inode", "posix_test_lock", "flock_lock_inode"}, true);
  return share;
}

// Filled by main before any benchmark is registered. The benchmarks hold pointers to them, so they
// have to live until the benchmarks have run.
SizeResult sizes[3];
Times alone, crowded;
LockShare locks256;
int crowd_failed = 0, crowd_stuck = 0;

// Measures nothing itself: it hands the recorded times, turned from microseconds to seconds, to
// the library as manual times. main sets the iterations to the number of samples, so a run plays
// each one once.
void BM_Times(benchmark::State& state, const Times* t, const Times* yardstick) {
  std::size_t i = 0;
  for (auto _ : state) {
    state.SetIterationTime(static_cast<double>(t->us[i % t->us.size()]) / 1e6);
    ++i;
  }
  state.counters["p50_ms"] = t->percentile(0.50);
  state.counters["p99_ms"] = t->percentile(0.99);
  // The 1000-agent rows are their own yardstick and show a ratio of 1.
  if (yardstick) state.counters["p50_ratio"] = t->percentile(0.50) / yardstick->percentile(0.50);
  if (yardstick) state.counters["p99_ratio"] = t->percentile(0.99) / yardstick->percentile(0.99);
}

}  // namespace

// Does all the measuring first, then registers the results as benchmarks and prints the summary.
// The goals are only printed; the exit code tells whether the measured steps worked.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The smallest comes first because sizes[0] is the yardstick for the others.
  const long counts[] = {1000, 10000, 100000};
  for (int i = 0; i < 3; ++i)
    if (!measure_size(counts[i], sizes[i])) {
      std::fprintf(stderr, "bench_scale: the caller's steps at %ld agents failed\n", counts[i]);
      return 1;
    }

  // Many nodes on 10 000 agents.
  constexpr int kCrowd = 128, kCallers = 256;
  {
    GameDir dir;
    if (!dir.ok() || !make_crowd_dir(dir, kCallers, 10000)) {
      std::fprintf(stderr, "bench_scale: the crowd's game directory could not be made\n");
      return 1;
    }
    // Declared after dir, so the programs are destroyed before the directory object.
    std::vector<Walker> ws(kCallers);
    for (int n = 0; n < kCallers; ++n) ws[static_cast<std::size_t>(n)].n = n;
    // Walker 0 is started and measured before any other, so that its time alone carries no load
    // from the rest.
    if (!start_walkers(dir, ws, 0, 1)) return 1;
    alone = measure_walker(ws[0], 300);
    if (!start_walkers(dir, ws, 1, kCrowd)) {
      std::fprintf(stderr, "bench_scale: a node of the 128 never reached the map\n");
      return 1;
    }
    std::atomic<int> stuck{0};
    // Walker 0 is left out of the range, since the measurement drives it from this thread while
    // the other 127 walk.
    walking(ws, 1, kCrowd, [&] { crowded = measure_walker(ws[0], 300); }, stuck);
    if (!start_walkers(dir, ws, kCrowd, kCallers)) {
      std::fprintf(stderr, "bench_scale: a node of the 256 never reached the map\n");
      return 1;
    }
    // Here all 256 walk, walker 0 included, because lock_share sends no keys.
    walking(ws, 0, kCallers, [&] { locks256 = lock_share(dir, ws); }, stuck);
    crowd_failed = alone.failed + crowded.failed;
    crowd_stuck = stuck;
    // All are hung up before the first is waited for, so that they can shut down side by side.
    for (Walker& w : ws) w.game->hang_up();
    for (Walker& w : ws) w.game->wait_exit();
  }

  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(sizes[i].agents);
    benchmark::RegisterBenchmark(("scale/step at " + n + " agents").c_str(), BM_Times, &sizes[i].step, &sizes[0].step)
        ->UseManualTime()->Iterations(static_cast<benchmark::IterationCount>(sizes[i].step.us.size()))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("scale/door at " + n + " agents").c_str(), BM_Times, &sizes[i].door, &sizes[0].door)
        ->UseManualTime()->Iterations(static_cast<benchmark::IterationCount>(sizes[i].door.us.size()))
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("scale/step alone on 10000 agents", BM_Times, &alone, nullptr)
      ->UseManualTime()->Iterations(static_cast<benchmark::IterationCount>(alone.us.size()))
      ->Unit(benchmark::kMillisecond);
  // Set against the same walker's time alone, so the ratios show what the 127 others add.
  benchmark::RegisterBenchmark("scale/step with 127 walking on 10000 agents", BM_Times, &crowded, &alone)
      ->UseManualTime()->Iterations(static_cast<benchmark::IterationCount>(crowded.us.size()))
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  for (const SizeResult& r : sizes) {
    std::string kinds;
    for (const auto& [call, n] : r.calls) {
      char part[64];
      std::snprintf(part, sizeof part, " %s %.1f", call.c_str(), n);
      kinds += part;
    }
    std::printf("%6ld agents: step p50 %.2f ms (%.2f x 1000), door p50 %.2f ms (%.2f x 1000); "
                "system calls per step %.1f (goal: at most 12 + 2 x 5 agents in the zone = 22):%s\n",
                r.agents, r.step.percentile(0.5), r.step.percentile(0.5) / sizes[0].step.percentile(0.5),
                r.door.percentile(0.5), r.door.percentile(0.5) / sizes[0].door.percentile(0.5), r.calls_total,
                kinds.c_str());
  }
  std::printf("step at 100000 / 1000 agents: p50 %.2f, p99 %.2f; door p50 %.2f, p99 %.2f (goal: at most 1.2)\n",
              sizes[2].step.percentile(0.5) / sizes[0].step.percentile(0.5),
              sizes[2].step.percentile(0.99) / sizes[0].step.percentile(0.99),
              sizes[2].door.percentile(0.5) / sizes[0].door.percentile(0.5),
              sizes[2].door.percentile(0.99) / sizes[0].door.percentile(0.99));
  std::printf("128 nodes on 10000 agents: step p99 %.2f ms against %.2f ms alone: %.2f (goal: at most 3)\n",
              crowded.percentile(0.99), alone.percentile(0.99), crowded.percentile(0.99) / alone.percentile(0.99));
  if (locks256.perf)
    std::printf("256 callers walking: %.1f %% of their CPU samples in the kernel's spinlock slow path, %.1f %% in "
                "the file-lock code with what it calls (perf; goal: spinlock at most 10 %%); kernel time %.1f %%\n",
                locks256.spin, locks256.file_locks, locks256.kernel);
  else
    std::printf("256 callers walking: perf could not be attached; %.1f %% of their CPU time in the kernel (/proc)\n",
                locks256.kernel);
  // Walkers that stopped are reported without failing the run; failed steps of the measured node,
  // below, do fail it.
  if (crowd_stuck)
    std::printf("walkers of the crowd that stopped (a step not shown within 10 s): %d\n", crowd_stuck);
  if (crowd_failed) {
    std::fprintf(stderr, "bench_scale: %d steps of the measured node never showed\n", crowd_failed);
    return 1;
  }
  return 0;
}
