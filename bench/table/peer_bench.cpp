// The table workload of `xbase-peer bench` (Harbour's DBFCDX driver) run
// through this store in the same run, alternately, and each step's time
// beside the other program's: an agents-like table with three tags (name,
// alias, experience descending), N appends, N seeks on the name tag, N on
// the experience tag, one walk of the name tag, N key changes under record
// locks, and a pack after deleting every tenth record. A ratio below 1 means
// this store is the faster. N is XYBOR_BENCH_RECORDS (default 100000).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "platform/table/d4.h"

#ifndef XBASE_PEER_PATH
#define XBASE_PEER_PATH ""
#endif

namespace {

const char* const kSteps[] = {"append", "seek_char", "seek_num", "skip", "update_key", "pack"};
using Times = std::map<std::string, double>;  // seconds per step

class Clock {
 public:
  double lap() {
    auto now = std::chrono::steady_clock::now();
    double s = std::chrono::duration<double>(now - start_).count();
    start_ = now;
    return s;
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The workload's texts: a prefix and a zero-padded number.
const char* text(char (&buf)[32], const char* prefix, long v, int width) {
  std::snprintf(buf, sizeof buf, "%s%0*ld", prefix, width, v);
  return buf;
}

Times run_store(const std::string& dir, long n) {
  Times t;
  CODE4 code;
  d4init(&code);
  code.safety = 0;
  FIELD4INFO fields[] = {{"P_NAME", 'C', 36, 0}, {"P_ALIAS", 'C', 12, 0}, {"P_EXPER", 'N', 10, 0},
                         {"P_ZONE", 'N', 4, 0}, {nullptr, 0, 0, 0}};
  TAG4INFO tags[] = {{"P_NAME", "P_NAME", nullptr, 0, 0},
                     {"P_ALIAS", "P_ALIAS", nullptr, 0, 0},
                     {"P_EXPER", "P_EXPER", nullptr, 0, 1},
                     {nullptr, nullptr, nullptr, 0, 0}};
  const std::string path = dir + "/BENCH";
  DATA4* d = d4create(&code, path.c_str(), fields, tags);
  if (!d) {
    std::fprintf(stderr, "bench: %s\n", e4text_last(&code));
    std::exit(2);
  }
  FIELD4* name = d4field(d, "P_NAME");
  FIELD4* alias = d4field(d, "P_ALIAS");
  FIELD4* exper = d4field(d, "P_EXPER");
  FIELD4* zone = d4field(d, "P_ZONE");
  char buf[32];
  Clock clock;
  for (long i = 1; i <= n; ++i) {
    d4append_start(d, 0);
    d4blank(d);
    f4assign(name, text(buf, "Caller ", (i * 7919) % n, 8));
    f4assign(alias, text(buf, "A", i, 9));
    f4assign_long(exper, (i * 104729) % 1000003);
    f4assign_long(zone, i % 100);
    d4append(d);
    d4unlock(d);
  }
  d4flush(d);
  t["append"] = clock.lap();
  d4tag_select(d, d4tag(d, "P_NAME"));
  long found = 0;
  clock.lap();
  for (long i = 1; i <= n; ++i)
    if (d4seek(d, text(buf, "Caller ", (i * 31337) % n, 8)) == 0) ++found;
  t["seek_char"] = clock.lap();
  d4tag_select(d, d4tag(d, "P_EXPER"));
  clock.lap();
  for (long i = 1; i <= n; ++i) d4seek_double(d, double((i * 104729) % 1000003));
  t["seek_num"] = clock.lap();
  d4tag_select(d, d4tag(d, "P_NAME"));
  long rows = 0;
  clock.lap();
  for (d4top(d); !d4eof(d); d4skip(d, 1)) ++rows;
  t["skip"] = clock.lap();
  for (long i = 1; i <= n; ++i) {
    d4go(d, i);
    f4assign_long(exper, (i * 7) % 1000003);
    d4unlock(d);
  }
  d4flush(d);
  t["update_key"] = clock.lap();
  d4close(d);
  code.access_mode = OPEN4DENY_RW;
  d = d4open(&code, path.c_str());
  for (long i = 10; i <= n; i += 10) {
    d4go(d, i);
    d4delete(d);
  }
  d4flush(d);
  clock.lap();
  d4pack(d);
  t["pack"] = clock.lap();
  long left = d4reccount(d);
  d4init_undo(&code);
  if (found != n || rows != n || left != n - n / 10) {
    std::fprintf(stderr, "bench: the store's workload went wrong (found %ld, rows %ld, left %ld)\n", found, rows, left);
    std::exit(2);
  }
  return t;
}

// Runs `xbase-peer bench DIR N` and reads its "step seconds ..." lines.
Times run_peer(const std::string& dir, long n) {
  Times t;
  std::string cmd = std::string(XBASE_PEER_PATH) + " bench '" + dir + "' " + std::to_string(n) + " 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return t;
  char line[256];
  while (std::fgets(line, sizeof line, p)) {
    char step[32];
    double s = 0;
    if (std::sscanf(line, "%31s %lf", step, &s) == 2) t[step] = s;
  }
  ::pclose(p);
  return t;
}

void keep_least(Times* best, const Times& t) {
  for (auto& [step, s] : t)
    if (!best->count(step) || s < (*best)[step]) (*best)[step] = s;
}

void BM_AgainstXbasePeer(benchmark::State& state) {
  if (::access(XBASE_PEER_PATH, X_OK) != 0) {
    state.SkipWithError((std::string("xbase-peer is not at ") + XBASE_PEER_PATH).c_str());
    return;
  }
  const char* env = std::getenv("XYBOR_BENCH_RECORDS");
  const long n = env && std::atol(env) >= 10 ? std::atol(env) : 100000;
  Times ours, theirs;
  for (auto _ : state) {
    for (int round = 0; round < 2; ++round) {
      for (bool store : {round == 0, round != 0}) {
        auto tmp = std::filesystem::temp_directory_path() / ("xybor-peerbench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(tmp);
        if (store) keep_least(&ours, run_store(tmp.string(), n));
        else keep_least(&theirs, run_peer(tmp.string(), n));
        std::filesystem::remove_all(tmp);
      }
    }
  }
  std::printf("\n%-11s %10s %10s %7s   (%ld records, least of two runs each)\n", "step", "store s", "peer s", "ratio", n);
  for (const char* step : kSteps) {
    if (!theirs.count(step) || theirs[step] <= 0) {
      std::printf("%-11s %10.3f %10s %7s\n", step, ours[step], "-", "-");
      continue;
    }
    double ratio = ours[step] / theirs[step];
    std::printf("%-11s %10.3f %10.3f %7.3f\n", step, ours[step], theirs[step], ratio);
    state.counters[std::string(step) + "_ratio"] = ratio;
  }
}
BENCHMARK(BM_AgainstXbasePeer)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
