// The daily maintenance run on a `players` table of 1 000 000 agents,
// against a plain sequential read of the same PLAYERS.DBF in the same run,
// with the run's peak memory (its maximum resident set). Three days: one on
// which no agent is deleted (one in a hundred still marked on a node), the
// same with the table read from the disk (run and plain read alike), and one
// on which one agent in a hundred has no experience and goes (the table and
// its index are then written afresh by the pack). The run is the real
// program (the test build) as `xybor maint`. Each day is measured three
// times over the same files put back as they were (in the page cache, or
// dropped from it for the day read from the disk): the least run against
// the least plain read. The run's processor time (it writes on a thread of
// its own while it reads) is printed beside its time. The runs start from a
// small process of their own (Launcher), so that the peak memory is the
// run's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/agents/population.h"
#include "tests/fixture/game_dir.h"

namespace {

using game_fixture::GameDir;

constexpr long kAgents = 1000000;

double now_s() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Puts the file on the disk, so that no writing back of it runs meanwhile,
// and (when `drop`) drops it from the page cache, so that the next reader
// reads it from the disk.
void settle_file(const std::string& path, bool drop) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return;
  ::fdatasync(fd);
  if (drop) ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}
void drop_from_cache(const std::string& path) { settle_file(path, true); }

// Seconds to read the file from start to end in blocks of 128 KiB; the
// least of three reads (each from the disk when `cold`).
double plain_read(const std::string& path, bool cold) {
  double best = 1e9;
  std::vector<char> block(128 * 1024);
  for (int i = 0; i < 3; ++i) {
    if (cold) drop_from_cache(path);
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return 0;
    const double start = now_s();
    long long sum = 0;
    for (ssize_t n; (n = ::read(fd, block.data(), block.size())) > 0;) sum += block[static_cast<size_t>(n - 1)];
    best = std::min(best, now_s() - start);
    benchmark::DoNotOptimize(sum);
    ::close(fd);
  }
  return best;
}

struct Run {
  double seconds = 0;
  double cpu_seconds = 0;  // user and system, every thread
  long peak_kb = 0;
  int status = -1;
};

double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// Starts the program, waits for it and measures it.
Run run_program(harness::ProgramOptions o) {
  Run run;
  const double start = now_s();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(o.cwd.c_str()) != 0) _exit(126);
    for (const std::string& e : o.env) {
      const std::size_t eq = e.find('=');
      if (eq == std::string::npos)
        unsetenv(e.c_str());
      else
        setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    const int null = ::open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    std::vector<char*> argv{const_cast<char*>(o.path.c_str())};
    for (std::string& a : o.args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(o.path.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
    run.seconds = now_s() - start;
    run.cpu_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
    run.peak_kb = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return run;
}

// The runs start from a small process of their own, forked before the
// benchmark builds its tables: a run forked from the benchmark itself would
// count the benchmark's memory in its peak and copy its page tables first.
// The launcher is asked over a pipe (the program's options as strings, each
// its length and its bytes) and answers with the Run.
class Launcher {
 public:
  bool start() {
    if (::pipe(ask_) != 0 || ::pipe(answer_) != 0) return false;
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      ::close(ask_[1]);
      ::close(answer_[0]);
      serve();
      _exit(0);
    }
    ::close(ask_[0]);
    ::close(answer_[1]);
    return true;
  }
  ~Launcher() {
    if (pid_ <= 0) return;
    ::close(ask_[1]);
    ::close(answer_[0]);
    waitpid(pid_, nullptr, 0);
  }

  Run run(const harness::ProgramOptions& o) {
    std::string message;
    auto put = [&](const std::string& text) {
      const uint32_t n = static_cast<uint32_t>(text.size());
      message.append(reinterpret_cast<const char*>(&n), sizeof n);
      message += text;
    };
    put(o.cwd);
    put(o.path);
    put(std::to_string(o.args.size()));
    for (const std::string& a : o.args) put(a);
    put(std::to_string(o.env.size()));
    for (const std::string& e : o.env) put(e);
    Run run;
    if (!write_all(ask_[1], message.data(), message.size()) || !read_all(answer_[0], &run, sizeof run)) run.status = -1;
    return run;
  }

 private:
  static bool write_all(int fd, const void* p, size_t n) {
    for (size_t done = 0; done < n;) {
      const ssize_t w = ::write(fd, static_cast<const char*>(p) + done, n - done);
      if (w <= 0) return false;
      done += static_cast<size_t>(w);
    }
    return true;
  }
  static bool read_all(int fd, void* p, size_t n) {
    for (size_t done = 0; done < n;) {
      const ssize_t r = ::read(fd, static_cast<char*>(p) + done, n - done);
      if (r <= 0) return false;
      done += static_cast<size_t>(r);
    }
    return true;
  }
  bool get(std::string* text) {
    uint32_t n = 0;
    if (!read_all(ask_[0], &n, sizeof n)) return false;
    text->resize(n);
    return n == 0 || read_all(ask_[0], text->data(), n);
  }
  void serve() {
    for (;;) {
      harness::ProgramOptions o;
      std::string count;
      if (!get(&o.cwd) || !get(&o.path) || !get(&count)) return;
      o.args.resize(std::stoul(count));
      for (std::string& a : o.args)
        if (!get(&a)) return;
      if (!get(&count)) return;
      o.env.resize(std::stoul(count));
      for (std::string& e : o.env)
        if (!get(&e)) return;
      const Run run = run_program(o);
      if (!write_all(answer_[1], &run, sizeof run)) return;
    }
  }

  int ask_[2] = {-1, -1}, answer_[2] = {-1, -1};
  pid_t pid_ = -1;
};

Launcher launcher;

// `xybor maint` in the game directory, as the fixture starts it.
Run maintenance(const GameDir& dir) { return launcher.run(game_fixture::maint_run(dir)); }

struct Day {
  const char* name;
  int deleted_every;  // one agent in this many has no experience; 0 none
  bool cold;          // the table read from the disk, by the run and the plain read alike
  double read = 0;
  Run run;
  long kept = 0;
};

Day days[] = {{"no agent deleted", 0, false, 0, {}, 0},
              {"no agent deleted, the table read from the disk", 0, true, 0, {}, 0},
              {"one agent in a hundred deleted", 100, false, 0, {}, 0}};

bool measure(Day& day) {
  GameDir dir;
  if (!dir.ok()) return false;
  game_fixture::add_agent(dir, "Bench Template", "Templar",
                          {{"p_exper", "5000"}, {"p_year", "1995"}, {"p_month", "10"}, {"p_day", "21"}});
  const int every = day.deleted_every;
  if (!bench::add_population(dir.path(), kAgents - 1, 1, [every](long k) {
        bench::Placed p;
        p.zone = 1 + static_cast<int>(k % 100);
        p.position = 60 + static_cast<int>(k % 700);
        p.node = k % 100 == 0 ? 1 + static_cast<int>(k % 7) : 0;
        p.exper = every && k % every == 1 ? 0 : 1000 + k;
        return p;
      }))
    return false;
  // The files as the day begins, put back before each of its runs (over
  // the files of the run before, so that they stay in the page cache).
  namespace fs = std::filesystem;
  const fs::path kept_dir = fs::path(dir.path()) / "before";
  fs::create_directory(kept_dir);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.is_regular_file()) {
      names.push_back(e.path().filename().string());
      fs::copy_file(e.path(), kept_dir / e.path().filename());
    }
  const std::string path = dir.file("PLAYERS.DBF");
  day.read = 1e9;
  for (int trial = 0; trial < 3; ++trial) {
    if (trial > 0) {
      for (const std::string& name : names)
        fs::copy_file(kept_dir / name, fs::path(dir.path()) / name, fs::copy_options::overwrite_existing);
      fs::remove(path + ".pack");
    }
    for (const std::string& name : names) settle_file(dir.file(name), false);
    if (!day.cold) plain_read(path, false);  // the table in the page cache
    day.read = std::min(day.read, plain_read(path, day.cold));
    if (day.cold) {
      drop_from_cache(path);
      drop_from_cache(dir.file("PLAYERS.CDX"));
    }
    const Run run = maintenance(dir);
    if (run.status != 0) {
      day.run = run;
      return false;
    }
    if (trial == 0 || run.seconds < day.run.seconds) day.run = run;
  }
  day.kept = game_fixture::record_count(dir, "players");
  return true;
}

void BM_Maintenance(benchmark::State& state, const Day* day) {
  for (auto _ : state) state.SetIterationTime(day->run.seconds);
  state.counters["plain_read_s"] = day->read;
  state.counters["ratio"] = day->run.seconds / day->read;
  state.counters["peak_rss_MB"] = static_cast<double>(day->run.peak_kb) / 1024.0;
  state.counters["cpu_s"] = day->run.cpu_seconds;
  state.counters["agents_kept"] = static_cast<double>(day->kept);
}

}  // namespace

int main(int argc, char** argv) {
  if (!launcher.start()) {
    std::fprintf(stderr, "bench_maint: cannot start the process that starts the runs\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  for (Day& day : days)
    if (!measure(day)) {
      std::fprintf(stderr, "bench_maint: the maintenance run (%s) failed with %d\n", day.name, day.run.status);
      return 1;
    }
  for (const Day& day : days)
    benchmark::RegisterBenchmark((std::string("maint/1000000 agents, ") + day.name).c_str(), BM_Maintenance, &day)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const Day& day : days)
    std::printf("maintenance at %ld agents, %s: %.3f s (processor %.3f s) against a plain read of PLAYERS.DBF "
                "%.3f s: %.2f (goal: at most 3); peak RSS %.1f MB; %ld agents kept\n",
                kAgents, day.name, day.run.seconds, day.run.cpu_seconds, day.read, day.run.seconds / day.read,
                static_cast<double>(day.run.peak_kb) / 1024.0, day.kept);
  return 0;
}
