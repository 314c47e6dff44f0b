// The node phone's poll between steps, which runs on every step of every
// node: the file operations and the time it costs when nothing is waiting.
// The yardstick is the same zone step with the phone's calls switched off
// (the poll then returns at once); the report ends with the ratio of the
// two steps' time in the program (CPU time: the wall time of a step is
// mostly the line's) and the file operations of one idle poll.
//
// The phone table holds 300 records, all already passed by the agent, and
// two other nodes are on line in another zone.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <string>

#include "center/center.h"
#include "comm/comm.h"
#include "core/code.h"
#include "core/loop.h"
#include "core/move.h"
#include "core/player.h"
#include "platform/door/od.h"
#include "share/cells.h"
#include "bench/game/door_line.h"
#include "tests/fixture/game_dir.h"
#include "zone/zone.h"

// File operations of the table store, counted while `counting` is set: the
// program's own calls of these functions come here first and go on to the
// C library's.
namespace {
bool counting = false;
long file_ops = 0;
template <class F>
F next_symbol(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" {
ssize_t pread(int fd, void* buf, size_t n, off_t off) {
  static auto real = next_symbol<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  if (counting) ++file_ops;
  return real(fd, buf, n, off);
}
ssize_t pwrite(int fd, const void* buf, size_t n, off_t off) {
  static auto real = next_symbol<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  if (counting) ++file_ops;
  return real(fd, buf, n, off);
}
int fstat(int fd, struct stat* st) {
  static auto real = next_symbol<int (*)(int, struct stat*)>("fstat");
  if (counting) ++file_ops;
  return real(fd, st);
}
int fstat64(int fd, struct stat64* st) {
  static auto real = next_symbol<int (*)(int, struct stat64*)>("fstat64");
  if (counting) ++file_ops;
  return real(fd, st);
}
int fcntl(int fd, int cmd, ...) {
  static auto real = next_symbol<int (*)(int, int, ...)>("fcntl");
  va_list args;
  va_start(args, cmd);
  void* arg = va_arg(args, void*);
  va_end(args);
  if (counting) ++file_ops;
  return real(fd, cmd, arg);
}
}

namespace {

struct Node {
  game_fixture::GameDir dir;
  char step_out = 0, step_back = 0;

  bool start() {
    if (!dir.ok()) {
      std::fprintf(stderr, "%s\n", dir.error().c_str());
      return false;
    }
    // No battle offer, no roaming stranger, no Venus and no mission offer:
    // each of them waits for a key the benchmark never types.
    game_fixture::add_agent(dir, "Bench Caller", "Bencher",
                            {{"p_rank", "9"},
                             {"p_exper", "75000"},
                             {"p_battle", "0"},
                             {"p_flag2a", "0"},
                             {"p_flag4", "0"},
                             {"p_missflag", "0"}});
    // The other two play elsewhere: on the caller's square they would meet
    // it, and a meeting waits for a key.
    game_fixture::add_agent(dir, "Other One", "Other1", {{"p_node", "1"}, {"p_zone", "50"}});
    game_fixture::add_agent(dir, "Other Two", "Other2", {{"p_node", "2"}, {"p_zone", "50"}});
    game_fixture::add_records(dir, "phone", 300,
                              {{"c_from", "Other1"}, {"c_to", "ALL"}, {"c_phone", "a line of the day"},
                               {"c_numlines", "3"}});
    std::string drop = dir.door_sys("Bench Caller", 3);
    if (!bench::door_login(dir.path(), drop, 3)) return false;
    phonecall(PHONE_OPEN);
    phonecall(PHONE_LOGON);
    return bench::enter_zone_map(step_out, step_back);
  }
};

Node* node = nullptr;

void steps(benchmark::State& state, int calls_on) {
  screencalls = calls_on;
  bool out = true;
  for (auto _ : state) {
    command_key(out ? node->step_out : node->step_back);
    od_kernel();
    out = !out;
  }
  screencalls = 1;
}

void BM_StepPhoneOff(benchmark::State& state) { steps(state, 0); }
void BM_StepPhonePolled(benchmark::State& state) { steps(state, 1); }

void BM_IdlePoll(benchmark::State& state) {
  counting = true;
  file_ops = 0;
  for (auto _ : state) phonecall(PHONE_POLL);
  counting = false;
  state.counters["file_ops_per_poll"] = benchmark::Counter(static_cast<double>(file_ops) / state.iterations());
}

BENCHMARK(BM_StepPhoneOff);
BENCHMARK(BM_StepPhonePolled);
BENCHMARK(BM_IdlePoll);

// Keeps each run's time per iteration and file operations for the ratio.
class Report : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      times[r.benchmark_name()] = r.GetAdjustedCPUTime();
      auto ops = r.counters.find("file_ops_per_poll");
      if (ops != r.counters.end()) file_ops_per_poll = ops->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
  double file_ops_per_poll = -1;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  static Node the_node;
  node = &the_node;
  if (!node->start()) {
    std::fprintf(stderr, "bench_phone: the game directory could not be set up\n");
    return 1;
  }
  Report report;
  report.SetOutputStream(&std::cerr);
  report.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&report);
  const double off = report.times["BM_StepPhoneOff"], on = report.times["BM_StepPhonePolled"];
  if (off > 0 && on > 0)
    std::fprintf(stderr, "ratio: a step with the idle phone poll / a step without it = %.3f\n", on / off);
  if (report.file_ops_per_poll >= 0)
    std::fprintf(stderr, "file operations of one idle poll: %.1f\n", report.file_ops_per_poll);
  benchmark::Shutdown();
  _exit(0);
}
