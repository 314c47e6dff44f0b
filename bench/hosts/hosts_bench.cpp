// A zone step on a game directory that a GlusterFS volume holds (a host of
// the test bed, tests/hosts/testbed.sh) against the same step on a local
// game directory, in one run: the time from the key to the last byte of
// the screen change it brings, p50 and p99 of each, and the ratio of the
// two (the volume's over the local one's). Needs root and GlusterFS, as the
// host tests do; says so and does nothing elsewhere.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/fixture/game_dir.h"
#include "tests/fixture/screen_text.h"
#include "tests/fixture/world.h"
#include "tests/harness/pty_program.h"
#include "tests/hosts/bed.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

constexpr int kZone = 5, kRow = 6, kCol = 10, kSteps = 300;

long now_us() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000L + ts.tv_nsec / 1000;
}

// Microseconds from the key to the screen quiet with the agent on its new
// cell; -1 when it never showed.
long timed_step(PtyProgram& g, char key, int col) {
  const std::size_t before = g.output().size();
  const long start = now_us();
  g.type(std::string(1, key));
  std::size_t seen = g.output().size();
  long last = seen != before ? now_us() : start;
  for (;;) {
    g.wait_quiet(0, 50);
    const long t = now_us();
    if (g.output().size() != seen) {
      seen = g.output().size();
      last = t;
    }
    if (seen != before && game_fixture::agent_at(g, kRow, col) && t - last > 5000) break;
    if (t - start > 10000000) return -1;
  }
  return last - start;
}

struct Figures {
  double p50 = 0, p99 = 0;
  bool ok = false;
};

Figures walk(harness::ProgramOptions options) {
  PtyProgram g(std::move(options));
  Figures f;
  if (!game_fixture::known_agent(g)) {
    std::fprintf(stderr, "the walker did not reach its map: %s\n", g.last_failure().c_str());
    return f;
  }
  for (int i = 0; i < 5 && !g.screen().contains("Battles Remaining"); ++i) {
    g.wait_quiet(300, 5000);
    if (game_fixture::login_pause(g.screen())) g.type(" ");
  }
  g.wait_reply(10000);
  std::vector<long> us;
  bool east = false;
  for (int i = 0; i < kSteps; ++i) {
    long t = timed_step(g, east ? '4' : '6', east ? kCol : kCol + 1);
    if (t < 0) {
      std::fprintf(stderr, "a step did not show: %s\n", g.screen().dump().c_str());
      return f;
    }
    us.push_back(t);
    east = !east;
  }
  g.type("Q");
  g.wait_exit(15000);
  std::sort(us.begin(), us.end());
  f.p50 = us[us.size() / 2] / 1000.0;
  f.p99 = us[us.size() * 99 / 100] / 1000.0;
  f.ok = true;
  return f;
}

}  // namespace

int main() {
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

  Figures local = walk(game_fixture::door_play(dir, drop, 1));
  harness::ProgramOptions o = game_fixture::door_play(dir, drop, 1);
  std::vector<std::string> inner{"env", "--chdir=" + shared, o.path};
  for (auto a : o.args) inner.push_back(a.rfind(dir.path(), 0) == 0 ? shared + a.substr(dir.path().size()) : a);
  auto cmd = bed.command("h1", inner);
  o.path = cmd.front();
  o.args.assign(cmd.begin() + 1, cmd.end());
  Figures remote = walk(o);
  if (!local.ok || !remote.ok) return 1;
  std::printf("zone step, key to screen, %d steps each (ms):\n", kSteps);
  std::printf("  local directory   p50 %7.3f  p99 %7.3f\n", local.p50, local.p99);
  std::printf("  GlusterFS volume  p50 %7.3f  p99 %7.3f\n", remote.p50, remote.p99);
  std::printf("  ratio volume/local: p50 %.2f  p99 %.2f (goal: p99 at most 3)\n", remote.p50 / local.p50,
              remote.p99 / local.p99);
  return 0;
}
