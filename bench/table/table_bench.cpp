// Table store speed, each beside a baseline measured in the same run:
// seeks against a std::map lookup, appends and key changes against a plain
// pwrite of one record.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "platform/table/d4.h"

namespace {

constexpr int kRecords = 100000;

// 7919 shares no factor with 100000, so i from 0 to 99999 gives each name once, in scattered
// order: 13 gives 102947 % 100000, hence AGENT0002947. The twelve characters just fill NAME.
std::string name_of(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "AGENT%07d", (i * 7919) % kRecords);
  return buf;
}

class Dir {
 public:
  Dir() {
    std::string t = std::filesystem::temp_directory_path().string() + "/xybor-bench-XXXXXX";
    path = ::mkdtemp(t.data());
  }
  ~Dir() { std::filesystem::remove_all(path); }
  std::string path;
};

DATA4* create(CODE4* code, const std::string& path) {
  FIELD4INFO fields[] = {{"NAME", 'C', 12, 0}, {"SCORE", 'N', 10, 0}, {"ZONE", 'N', 3, 0},
                         {"TEXT", 'C', 40, 0}, {nullptr, 0, 0, 0}};
  TAG4INFO tags[] = {{"NAME", "NAME", nullptr, 0, 0},
                     {"SCORE", "SCORE", nullptr, 0, 0},
                     {"ZONE", "ZONE", nullptr, 0, 0},
                     {nullptr, nullptr, nullptr, 0, 0}};
  // Lets d4create replace a table of the same name, which the pack benchmark needs as it makes pk
  // again each round.
  code->safety = 0;
  return d4create(code, path.c_str(), fields, tags);
}

void append(DATA4* d, int i) {
  d4append_start(d, 0);
  d4blank(d);
  f4assign(d4field(d, "NAME"), name_of(i).c_str());
  // 31 * i modulo the prime 1000003 differs for each of the first 100000 records, while ZONE has
  // only 100 values, so its tag holds many equal keys.
  f4assign_long(d4field(d, "SCORE"), (i * 31L) % 1000003);
  f4assign_long(d4field(d, "ZONE"), i % 100);
  f4assign(d4field(d, "TEXT"), "a line of text for the record");
  d4append(d);
}

// One table of 100 000 records shared by the read benchmarks.
struct BigTable {
  Dir dir;
  CODE4 code;
  DATA4* d;
  BigTable() {
    d4init(&code);
    d = create(&code, dir.path + "/big");
    for (int i = 0; i < kRecords; ++i) append(d, i);
  }
  // Closes the table before the files go: the member dir is destroyed after this body.
  ~BigTable() { d4init_undo(&code); }
};
// The table is built on the first call, which each user makes before its timed loop.
BigTable& big() {
  static BigTable t;
  return t;
}

void BM_Baseline_MapLookup(benchmark::State& state) {
  std::map<std::string, int> m;
  for (int i = 0; i < kRecords; ++i) m[name_of(i)] = i;
  std::mt19937 rng(1);
  for (auto _ : state) benchmark::DoNotOptimize(m.find(name_of(int(rng() % kRecords))));
}
BENCHMARK(BM_Baseline_MapLookup);

void BM_SeekCharacterTag(benchmark::State& state) {
  BigTable& t = big();
  d4tag_select(t.d, d4tag(t.d, "NAME"));
  // Seed 1 as in the map baseline, so both look up the same names in the same order.
  std::mt19937 rng(1);
  for (auto _ : state) benchmark::DoNotOptimize(d4seek(t.d, name_of(int(rng() % kRecords)).c_str()));
}
BENCHMARK(BM_SeekCharacterTag);

void BM_SeekNumericTag(benchmark::State& state) {
  BigTable& t = big();
  d4tag_select(t.d, d4tag(t.d, "SCORE"));
  std::mt19937 rng(1);
  for (auto _ : state) {
    // name_of's cost is paid here too, so the ratio to the map stays fair
    benchmark::DoNotOptimize(name_of(int(rng() % kRecords)));
    // The formula of append, so the key exists: i = 40000 gives 1240000 % 1000003 = 239997.
    benchmark::DoNotOptimize(d4seek_double(t.d, double((rng() % kRecords) * 31L % 1000003)));
  }
}
BENCHMARK(BM_SeekNumericTag);

void BM_SkipWholeTag(benchmark::State& state) {
  BigTable& t = big();
  d4tag_select(t.d, d4tag(t.d, "NAME"));
  for (auto _ : state) {
    long n = 0;
    for (d4top(t.d); !d4eof(t.d); d4skip(t.d, 1)) ++n;
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_SkipWholeTag)->Unit(benchmark::kMillisecond);

void BM_Baseline_PwriteRecord(benchmark::State& state) {
  Dir dir;
  int fd = ::open((dir.path + "/plain").c_str(), O_RDWR | O_CREAT, 0644);
  // The fields of create add up to 12 + 10 + 3 + 40 = 65 bytes, and a DBF record has one more for
  // its deletion flag.
  char rec[66];
  std::memset(rec, ' ', sizeof rec);
  off_t off = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(::pwrite(fd, rec, sizeof rec, off));
    off += sizeof rec;
  }
  ::close(fd);
}
BENCHMARK(BM_Baseline_PwriteRecord);

void BM_AppendThreeTags(benchmark::State& state) {
  Dir dir;
  CODE4 code;
  d4init(&code);
  DATA4* d = create(&code, dir.path + "/app");
  int i = 0;
  for (auto _ : state) append(d, i++);
  d4init_undo(&code);
}
BENCHMARK(BM_AppendThreeTags);

// Changes names in the shared table, so it is registered after the benchmarks that seek and walk
// them. Record numbers start at 1, hence the + 1 below.
void BM_ChangeKeyField(benchmark::State& state) {
  BigTable& t = big();
  d4tag_select(t.d, nullptr);
  std::mt19937 rng(2);
  FIELD4* name = d4field(t.d, "NAME");
  for (auto _ : state) {
    d4go(t.d, long(rng() % kRecords) + 1);
    f4assign(name, name_of(int(rng() % kRecords)).c_str());
    d4flush(t.d);
  }
}
BENCHMARK(BM_ChangeKeyField);

void BM_Pack10000With10PercentDeleted(benchmark::State& state) {
  Dir dir;
  CODE4 code;
  d4init(&code);
  for (auto _ : state) {
    state.PauseTiming();
    DATA4* d = create(&code, dir.path + "/pk");
    for (int i = 0; i < 10000; ++i) {
      append(d, i);
      if (i % 10 == 0) d4delete(d);
    }
    d4flush(d);
    state.ResumeTiming();
    d4pack(d);
    state.PauseTiming();
    d4close(d);
    // The timer has to be running when the loop ends a round; the next round pauses it at once.
    state.ResumeTiming();
  }
  d4init_undo(&code);
}
BENCHMARK(BM_Pack10000With10PercentDeleted)->Unit(benchmark::kMillisecond);

void BM_EightProcessesAppending(benchmark::State& state) {
  const int per = 500;
  for (auto _ : state) {
    state.PauseTiming();
    Dir dir;
    CODE4 code;
    d4init(&code);
    create(&code, dir.path + "/many");
    // The parent closes the table before it forks, so each child opens its own and inherits no
    // open handle to this one.
    d4init_undo(&code);
    state.ResumeTiming();
    pid_t pids[8];
    for (int p = 0; p < 8; ++p) {
      pids[p] = ::fork();
      if (pids[p] == 0) {
        CODE4 c;
        d4init(&c);
        DATA4* d = d4open(&c, (dir.path + "/many").c_str());
        // Each process has its own range, process 3 the numbers 1500 to 1999, so no two append the
        // same name.
        for (int i = 0; i < per; ++i) append(d, p * per + i);
        // The child then leaves by _exit, because a return or exit would run destructors there and
        // delete directories the parent still uses.
        d4init_undo(&c);
        ::_exit(0);
      }
    }
    // dir is removed at the end of the round, so all children must be done by then.
    for (pid_t pid : pids) ::waitpid(pid, nullptr, 0);
  }
  state.SetItemsProcessed(state.iterations() * 8 * per);
}
BENCHMARK(BM_EightProcessesAppending)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
