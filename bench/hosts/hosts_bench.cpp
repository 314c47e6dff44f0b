// A zone step on a game directory that a GlusterFS volume holds (a host of
// the test bed, tests/hosts/testbed.sh) against the same step on a local
// game directory, in one run: the time from the key to the last byte of
// the screen change it brings, p50 and p99 of each, and the ratio of the
// two (the volume's over the local one's). The two walkers step in turns,
// so that both meet the machine as it is at that moment.
//
// Beside it, the floor the volume sets: the file calls of a step on a file
// system other hosts share, each a round trip to the file server, made
// alone on a scratch file of the volume and of the local directory. Before
// the screen: one read of the zone's records (the index's change counter
// being read alongside). After it, while the caller reads the screen: the
// store of the caller's record (its lock, the read of its old bytes, the
// write, the unlock). The first over the local step is the floor. Needs
// root and GlusterFS, as the host tests do; says so and does nothing
// elsewhere.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/fixture/game_dir.h"
#include "tests/fixture/screen_text.h"
#include "tests/fixture/world.h"
#include "bench/step_timing.h"
#include "tests/harness/pty_program.h"
#include "tests/hosts/bed.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

constexpr int kZone = 5, kRow = 6, kCol = 10, kSteps = 300;

struct Figures {
  double p50 = 0, p99 = 0;
};

Figures figures(std::vector<long> us) {
  std::sort(us.begin(), us.end());
  return {us[us.size() / 2] / 1000.0, us[us.size() * 99 / 100] / 1000.0};
}

// A walker on its map, ready for its first step; false when it never got there.
bool to_map(PtyProgram& g) {
  if (!game_fixture::known_agent(g)) {
    std::fprintf(stderr, "the walker did not reach its map: %s\n", g.last_failure().c_str());
    return false;
  }
  for (int i = 0; i < 5 && !g.screen().contains("Battles Remaining"); ++i) {
    g.wait_quiet(300, 5000);
    if (game_fixture::login_pause(g.screen())) g.type(" ");
  }
  g.wait_reply(10000);
  return true;
}

// One step east or back west; its time in microseconds, -1 when it never showed.
long step(PtyProgram& g, bool back) {
  const long t = bench::timed_key(g, back ? '4' : '6', kRow, back ? kCol : kCol + 1);
  if (t < 0) std::fprintf(stderr, "a step did not show: %s\n", g.screen().dump().c_str());
  return t;
}

// Which of a step's file calls are timed.
enum class Calls { before_screen, store };

// The file calls of a step on a shared file system, `rounds` times, on a
// scratch file in dir: microseconds of each round, empty when the files
// cannot be made.
std::vector<long> file_calls(const std::string& dir, Calls which, int rounds) {
  const std::string records = dir + "/bench-records.tmp";
  int fd = ::open(records.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  std::vector<long> us;
  std::vector<char> buf(8192, ' ');
  if (fd >= 0 && ::pwrite(fd, buf.data(), buf.size(), 0) == ssize_t(buf.size())) {
    struct flock fl {};
    fl.l_whence = SEEK_SET;
    fl.l_start = 0x7FFFFFFE - 1;
    fl.l_len = 1;
    bool ok = true;
    for (int i = 0; i < rounds && ok; ++i) {
      const long start = bench::now_us();
      if (which == Calls::before_screen) {
        ok = ::pread(fd, buf.data(), 6 * 361, 1601) == 6 * 361;
      } else {
        fl.l_type = F_WRLCK;
        ok = ::fcntl(fd, F_SETLKW, &fl) == 0;
        ok = ok && ::pread(fd, buf.data(), 361, 1601) == 361;
        ok = ok && ::pwrite(fd, buf.data(), 361, 1601) == 361;
        fl.l_type = F_UNLCK;
        ok = ok && ::fcntl(fd, F_SETLK, &fl) == 0;
      }
      us.push_back(bench::now_us() - start);
    }
    if (!ok) us.clear();
  }
  if (fd >= 0) ::close(fd);
  ::unlink(records.c_str());
  return us;
}

// bench_hosts calls before|store DIR: those file calls' figures in DIR,
// "p50 p99" in ms.
int calls_only(const std::string& which, const char* dir) {
  std::vector<long> us = file_calls(dir, which == "store" ? Calls::store : Calls::before_screen, kSteps);
  if (us.empty()) {
    std::fprintf(stderr, "%s: the scratch files cannot be used: %s\n", dir, std::strerror(errno));
    return 1;
  }
  const Figures f = figures(us);
  std::printf("%.4f %.4f\n", f.p50, f.p99);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "calls") return calls_only(argv[2], argv[3]);
  hosts::Bed bed(1);
  if (!bed.up()) {
    std::printf("bench_hosts: not run: %s\n", (bed.skipped().empty() ? bed.failure() : bed.skipped()).c_str());
    return 0;
  }
  GameDir dir;
  if (!dir.ok()) {
    std::fprintf(stderr, "%s\n", dir.error().c_str());
    return 1;
  }
  world::write_zone(dir, kZone, world::open_zone());
  game_fixture::add_agent(dir, "Walker", "Walker",
                          {{"p_flag1a", "2"}, {"p_zone", std::to_string(kZone)},
                           {"p_position", std::to_string(world::zone_cell(kRow, kCol))}, {"p_rank", "6"},
                           {"p_exper", "30000"}, {"p_battle", "0"}, {"p_flag2a", "0"}, {"p_flag4", "0"},
                           {"p_missflag", "0"}, {"p_year", "1995"}, {"p_month", "10"}, {"p_day", "21"}});
  for (int n = 0; n < 5; ++n)
    game_fixture::add_agent(dir, "Other " + std::to_string(n), "Other" + std::to_string(n),
                            {{"p_flag1a", "2"}, {"p_zone", std::to_string(kZone)},
                             {"p_position", std::to_string(world::zone_cell(12, 10 + 3 * n))}});
  const std::string drop = dir.door_sys("Walker", 1);
  const std::string shared = bed.mount("h1") + "/game";
  if (bed.run("h1", {"cp", "-a", dir.path(), shared}) != 0) {
    std::fprintf(stderr, "cannot copy the game directory onto the volume\n");
    return 1;
  }

  // The same walker twice: in the local directory and on the volume.
  PtyProgram local(game_fixture::door_play(dir, drop, 1));
  harness::ProgramOptions o = game_fixture::door_play(dir, drop, 1);
  std::vector<std::string> inner{"env", "--chdir=" + shared, o.path};
  for (auto a : o.args) inner.push_back(a.rfind(dir.path(), 0) == 0 ? shared + a.substr(dir.path().size()) : a);
  auto cmd = bed.command("h1", inner);
  o.path = cmd.front();
  o.args.assign(cmd.begin() + 1, cmd.end());
  PtyProgram remote(o);
  if (!to_map(local) || !to_map(remote)) return 1;
  std::vector<long> local_us, remote_us;
  for (int i = 0; i < kSteps; ++i) {
    const long a = step(local, i % 2 == 1), b = step(remote, i % 2 == 1);
    if (a < 0 || b < 0) return 1;
    local_us.push_back(a);
    remote_us.push_back(b);
  }
  for (PtyProgram* g : {&local, &remote}) {
    g->type("Q");
    g->wait_exit(15000);
  }
  const Figures l = figures(local_us), r = figures(remote_us);
  std::printf("zone step, key to screen, %d steps each, taken in turns (ms):\n", kSteps);
  std::printf("  local directory   p50 %7.3f  p99 %7.3f\n", l.p50, l.p99);
  std::printf("  GlusterFS volume  p50 %7.3f  p99 %7.3f\n", r.p50, r.p99);
  std::printf("  ratio volume/local: p50 %.2f  p99 %.2f (goal: p99 at most 3)\n", r.p50 / l.p50, r.p99 / l.p99);

  // The floor: the step's file calls alone, on the volume and locally.
  char self[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  struct Part {
    const char* name;
    Calls which;
    const char* arg;
    Figures here, there;
  } parts[] = {{"before the screen (one read of the zone's records)", Calls::before_screen, "before", {}, {}},
               {"after the screen (record lock, read of its old bytes, write, unlock)", Calls::store, "store", {}, {}}};
  std::printf("a step's file calls one after the other, alone (ms):\n");
  for (Part& p : parts) {
    std::vector<long> here = file_calls(dir.path(), p.which, kSteps);
    std::string out;
    if (here.empty() || n <= 0 || bed.run("h1", {self, "calls", p.arg, shared}, &out) != 0 ||
        std::sscanf(out.c_str(), "%lf %lf", &p.there.p50, &p.there.p99) != 2) {
      std::fprintf(stderr, "the file calls could not be timed: %s\n", out.c_str());
      return 1;
    }
    p.here = figures(here);
    std::printf("  %s:\n", p.name);
    std::printf("    local directory   p50 %7.3f  p99 %7.3f\n", p.here.p50, p.here.p99);
    std::printf("    GlusterFS volume  p50 %7.3f  p99 %7.3f\n", p.there.p50, p.there.p99);
  }
  std::printf("  floor: the volume's calls before the screen over the local step: p50 %.2f  p99 %.2f\n",
              parts[0].there.p50 / l.p50, parts[0].there.p99 / l.p99);
  return 0;
}
