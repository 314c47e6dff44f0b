// A mission on a door line (ANSI), shipped mission 2: one step in its
// corridor, where the sizzlers of the lobby burn on and off with the phase
// clock, and the mission's first drawing over the zone map it starts from.
// Reports the time in the program and the bytes sent to the remote against
// the least a terminal needs for the same change (bench/least_bytes.h).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "bench/game/door_line.h"
#include "bench/least_bytes.h"
#include "center/center.h"
#include "core/commands.h"
#include "core/loop.h"
#include "core/move.h"
#include "core/player.h"
#include "mission/mission.h"
#include "platform/door/kit.h"
#include "platform/door/od.h"
#include "share/seams.h"
#include "tests/fixture/game_dir.h"
#include "zone/zone.h"

namespace {

// randnum(480) is 451, a wall of the ring: no diamond or heart is
// scattered, so every run draws the same map.
void no_seed(unsigned) {}
int dice() { return 450; }
const random_source kDice{no_seed, dice};

bool start_game(game_fixture::GameDir& dir) {
  if (!dir.ok()) return false;
  game_fixture::add_agent(dir, "Bench Agent", "Agent",
                          {{"p_rank", "9"}, {"p_exper", "75000"}, {"p_zone", "5"}, {"p_position", "400"},
                           {"p_currmiss", "2"}, {"p_mission", "1"}, {"p_missflag", "30000"}});
  set_random_source(&kDice);
  if (!bench::door_login(dir.path(), dir.door_sys("Bench Agent", 4), 4)) return false;
  zonecall(ZONE_DIFFICULTY);
  centercall(CENTER_LOAD, 0);
  f4assign_int(p_module, MODULE_ZONE);
  setmodule();
  od_kernel();
  return true;
}

void enter_mission() {
  f4assign_int(p_module, MODULE_MISSION);
  setmodule();
}

void report(benchmark::State& state, long long bytes, std::size_t least, const char* unit) {
  const double n = static_cast<double>(state.iterations());
  state.counters[std::string("bytes_per_") + unit] = benchmark::Counter(static_cast<double>(bytes) / n);
  state.counters[std::string("least_per_") + unit] = benchmark::Counter(static_cast<double>(least) / n);
  state.counters["ratio"] = benchmark::Counter(bench::ratio(static_cast<std::size_t>(bytes), least));
}

void BM_MissionFirstDrawing(benchmark::State& state) {
  long long bytes = 0;
  std::size_t least = 0;
  for (auto _ : state) {
    state.PauseTiming();
    f4assign_int(p_module, MODULE_ZONE);
    setmodule();
    const long long from = bench::sent_so_far();
    const bench::Terminal before = bench::terminal_of(od::kit().remote_encoder);
    state.ResumeTiming();
    enter_mission();
    state.PauseTiming();
    bytes += bench::sent_so_far() - from;
    least += bench::least_bytes(before, od::kit().shadow, {od::Emulation::ansi, false});
    state.ResumeTiming();
  }
  report(state, bytes, least, "drawing");
}

void BM_MissionStep(benchmark::State& state) {
  enter_mission();
  // Onto the map and along the corridor, clear of the letters.
  for (int i = 0; i < 8; ++i) command_key('6');
  const long long from = bench::sent_so_far();
  bench::Terminal before = bench::terminal_of(od::kit().remote_encoder);
  std::size_t least = 0;
  bool east = true;
  for (auto _ : state) {
    command_key(east ? '6' : '4');
    od_kernel();
    state.PauseTiming();
    least += bench::least_bytes(before, od::kit().shadow, {od::Emulation::ansi, false});
    before = bench::terminal_of(od::kit().remote_encoder);
    state.ResumeTiming();
    east = !east;
  }
  report(state, bench::sent_so_far() - from, least, "step");
}

BENCHMARK(BM_MissionFirstDrawing)->Iterations(40);
BENCHMARK(BM_MissionStep)->Iterations(400);

}  // namespace

int main(int argc, char** argv) {
  // The report goes to standard error: standard output is the remote line.
  benchmark::Initialize(&argc, argv);
  static game_fixture::GameDir dir;
  if (!start_game(dir)) {
    std::fprintf(stderr, "bench_mission: the game could not be set up\n");
    return 1;
  }
  bench::run_reporting_to_stderr();
}
