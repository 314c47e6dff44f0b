// Thirty-two nodes walking one zone of one game directory. Each node is the
// real program (the test build) under a pseudo-terminal, on a DOOR.SYS of
// its own, and every agent stands in the same zone, so every step of every
// node reads the other 31 agents and draws those that moved.
//
// One node is measured: the time from its key to the last byte of the
// screen change the key brings (the glyph on its new cell and the cursor
// back at the command line), first while it is the only program running,
// then while the other 31 walk too, each a step about every 20 ms. Reported
// are p50 and p99 of each, the read and write calls the measured program
// makes per step (/proc/PID/io, the terminal's included), and the ratio of
// its p99 with the others walking to its p99 alone. Last, with strace
// attached to the measured program (when strace is installed), its file
// calls per step by kind, the record locks among them.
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
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/fixture/game_dir.h"
#include "tests/fixture/world.h"
#include "bench/step_timing.h"
#include "tests/harness/pty_program.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

constexpr int kNodes = 32;
constexpr int kZone = 5;
constexpr int kMeasuredSteps = 400;


// Walker n paces between two cells of its own row and column pair, so that
// no two agents ever share a square (a meeting would stop the walk).
int walker_row(int n) { return 2 + n % 14; }
int walker_col(int n) { return 5 + 4 * (n / 14); }
std::string walker_name(int n) { return "Walker " + std::to_string(n); }

void add_walker(const GameDir& dir, int n) {
  // No battles, no roaming stranger, no Venus and no mission offer: nothing
  // comes between the steps.
  game_fixture::add_agent(dir, walker_name(n), "Walker" + std::to_string(n),
                          {{"p_flag1a", "2"},
                           {"p_zone", std::to_string(kZone)},
                           {"p_position", std::to_string(world::zone_cell(walker_row(n), walker_col(n)))},
                           {"p_rank", "6"},
                           {"p_exper", std::to_string(30000 + n)},
                           {"p_battle", "0"},
                           {"p_flag2a", "0"},
                           {"p_flag4", "0"},
                           {"p_missflag", "0"},
                           {"p_year", "1995"},
                           {"p_month", "10"},
                           {"p_day", "21"}});
}

struct Walker {
  int n = 0;
  std::unique_ptr<PtyProgram> game;
  bool east = false;  // stands on the east cell of its pair

  char next_key() const { return east ? '4' : '6'; }
  int next_col() const { return walker_col(n) + (east ? 0 : 1); }
};

bool step_shown(PtyProgram& game, int row, int col) {
  const harness::Screen& s = game.screen();
  return s.cell(row, col).ch == U'☻' && s.cursor_row() == 22 && s.cursor_col() == 1;
}

// One step of the measured node: microseconds from the key to the last byte
// of its answer (5 ms of silence after the step is shown), -1 when it never
// came. The output is read without waiting, so each byte's time is seen.
long timed_step(Walker& w) {
  const long us = bench::timed_key(*w.game, w.next_key(), walker_row(w.n), w.next_col());
  if (us >= 0) w.east = !w.east;
  return us;
}

// One step of a background walker; false when its screen never showed it.
bool walk_step(Walker& w) {
  PtyProgram& g = *w.game;
  const int row = walker_row(w.n), col = w.next_col();
  g.type(std::string(1, w.next_key()));
  const long start = bench::now_us();
  while (!step_shown(g, row, col)) {
    g.wait_quiet(2, 1000);
    if (bench::now_us() - start > 10000000) return false;
  }
  w.east = !w.east;
  return true;
}

// Read and write calls of a process so far (/proc/PID/io).
struct Calls {
  long reads = 0, writes = 0;
};

Calls calls_of(int pid) {
  Calls c;
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long value = 0;
  while (io >> key >> value) {
    if (key == "syscr:") c.reads = value;
    if (key == "syscw:") c.writes = value;
  }
  return c;
}

struct Phase {
  std::vector<long> us;  // each step's time
  double reads_per_step = 0, writes_per_step = 0;
  int failed = 0;

  double percentile(double p) const {
    if (us.empty()) return 0;
    std::vector<long> sorted = us;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t i = std::min(sorted.size() - 1, static_cast<std::size_t>(p * static_cast<double>(sorted.size())));
    return static_cast<double>(sorted[i]) / 1000.0;
  }
};

Phase measure(Walker& w) {
  Phase phase;
  // A few steps first, so that the pages the step reads are warm.
  for (int i = 0; i < 20; ++i) timed_step(w);
  const Calls before = calls_of(w.game->pid());
  for (int i = 0; i < kMeasuredSteps; ++i) {
    const long us = timed_step(w);
    if (us < 0)
      ++phase.failed;
    else
      phase.us.push_back(us);
  }
  const Calls after = calls_of(w.game->pid());
  phase.reads_per_step = static_cast<double>(after.reads - before.reads) / kMeasuredSteps;
  phase.writes_per_step = static_cast<double>(after.writes - before.writes) / kMeasuredSteps;
  return phase;
}

// The system calls on files of the measured program over `steps` steps,
// per step, counted by strace attached to it; empty when strace cannot run.
std::map<std::string, double> file_calls(const GameDir& dir, Walker& w, int steps) {
  const std::string report = dir.file("strace.txt");
  const std::string pid = std::to_string(w.game->pid());
  const pid_t tracer = fork();
  if (tracer == 0) {
    execlp("strace", "strace", "-c", "-q", "-o", report.c_str(), "-p", pid.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::map<std::string, double> per_step;
  if (tracer < 0) return per_step;
  usleep(300000);  // attached
  for (int i = 0; i < steps; ++i) timed_step(w);
  kill(tracer, SIGINT);
  int status = 0;
  waitpid(tracer, &status, 0);
  static const char* const kFileCalls[] = {"read", "write", "pread64", "pwrite64", "fcntl", "fstat", "newfstatat",
                                           "statx", "openat", "close", "lseek", "flock", "fsync", "fdatasync"};
  std::ifstream in(report);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> column;
    for (std::string word; words >> word;) column.push_back(word);
    // "% time  seconds  usecs/call  calls  [errors]  syscall"
    if (column.size() < 5 || column[0].find('.') == std::string::npos) continue;
    for (const char* call : kFileCalls)
      if (column.back() == call) per_step[call] = std::stod(column[3]) / steps;
  }
  return per_step;
}

bool start(const GameDir& dir, Walker& w) {
  const int node = w.n + 1;
  w.game = std::make_unique<PtyProgram>(game_fixture::door_play(dir, dir.door_sys(walker_name(w.n), node), node));
  if (!game_fixture::known_agent(*w.game) || !w.game->wait_quiet()) {
    std::fprintf(stderr, "walker %d never reached the map: %s\n", w.n, w.game->last_failure().c_str());
    return false;
  }
  return true;
}

Phase alone, crowded;

void BM_Step(benchmark::State& state, const Phase* phase) {
  std::size_t i = 0;
  for (auto _ : state) {
    state.SetIterationTime(static_cast<double>(phase->us[i % phase->us.size()]) / 1e6);
    ++i;
  }
  state.counters["p50_ms"] = phase->percentile(0.50);
  state.counters["p99_ms"] = phase->percentile(0.99);
  state.counters["reads_per_step"] = phase->reads_per_step;
  state.counters["writes_per_step"] = phase->writes_per_step;
  if (phase == &crowded) state.counters["p99_ratio"] = crowded.percentile(0.99) / alone.percentile(0.99);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  GameDir dir;
  if (!dir.ok()) {
    std::fprintf(stderr, "%s\n", dir.error().c_str());
    return 1;
  }
  if (!world::write_zone(dir, kZone, world::open_zone())) {
    std::fprintf(stderr, "zone %d could not be written\n", kZone);
    return 1;
  }
  for (int n = 0; n < kNodes; ++n) add_walker(dir, n);

  std::vector<Walker> walkers(kNodes);
  for (int n = 0; n < kNodes; ++n) walkers[static_cast<std::size_t>(n)].n = n;
  Walker& measured = walkers[0];
  if (!start(dir, measured)) return 1;
  alone = measure(measured);

  for (int n = 1; n < kNodes; ++n)
    if (!start(dir, walkers[static_cast<std::size_t>(n)])) return 1;
  std::atomic<bool> stop{false};
  std::atomic<int> stuck{0};
  std::vector<std::thread> threads;
  for (int n = 1; n < kNodes; ++n)
    threads.emplace_back([&, n] {
      Walker& w = walkers[static_cast<std::size_t>(n)];
      while (!stop) {
        if (!walk_step(w)) {
          ++stuck;
          return;
        }
        usleep(20000);
      }
    });
  usleep(500000);  // every walker under way
  crowded = measure(measured);
  const std::map<std::string, double> calls = file_calls(dir, measured, 100);
  stop = true;
  for (std::thread& t : threads) t.join();

  if (alone.us.empty() || crowded.us.empty() || alone.failed || crowded.failed || stuck) {
    std::fprintf(stderr, "steps that never showed: alone %d, with the others %d; walkers stuck: %d\n", alone.failed,
                 crowded.failed, stuck.load());
    return 1;
  }
  benchmark::RegisterBenchmark("agents/step alone", BM_Step, &alone)
      ->UseManualTime()
      ->Iterations(static_cast<benchmark::IterationCount>(alone.us.size()))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("agents/step with 31 walking", BM_Step, &crowded)
      ->UseManualTime()
      ->Iterations(static_cast<benchmark::IterationCount>(crowded.us.size()))
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("p99 of a step with 31 others walking / alone: %.2f (goal: at most 2); p50 %.2f ms alone, %.2f ms with them\n",
              crowded.percentile(0.99) / alone.percentile(0.99), alone.percentile(0.50), crowded.percentile(0.50));
  if (calls.empty()) {
    std::printf("file calls per step: strace could not be attached\n");
  } else {
    double total = 0;
    std::string kinds;
    for (const auto& [call, n] : calls) {
      total += n;
      char part[64];
      std::snprintf(part, sizeof part, " %s %.1f", call.c_str(), n);
      kinds += part;
    }
    std::printf("file calls per step (the terminal's read and write included): %.1f:%s\n", total, kinds.c_str());
  }
  for (Walker& w : walkers) {
    w.game->hang_up();
    w.game->wait_exit();
  }
  return 0;
}
