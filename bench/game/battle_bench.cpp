// One turn of a droid battle on a door line (ANSI): the agent steps, the
// droid steps and fires its volley of ten waves (droid level 52 fires every
// turn), the first wave drawn along its path and blanked again. Reports the
// time in the program and the bytes sent to the remote against the least a
// terminal needs for the same frames (bench/least_bytes.h): the screen with
// the shot on its way, then the screen after the turn.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "app/areas.h"
#include "battle/battle.h"
#include "bench/game/door_line.h"
#include "bench/least_bytes.h"
#include "center/center.h"
#include "core/code.h"
#include "core/loop.h"
#include "core/move.h"
#include "core/player.h"
#include "core/talk.h"
#include "platform/door/kit.h"
#include "platform/door/od.h"
#include "share/screen.h"
#include "share/seams.h"
#include "sysop/maint.h"
#include "tests/fixture/game_dir.h"
#include "zone/zone.h"

namespace {

// Every randnum(n) is 1 for n of 6, 5 and 3: the droid walks one way and
// turns at the frame, so the turns repeat.
void no_seed(unsigned) {}
int dice() { return 450; }
const random_source kDice{no_seed, dice};

// The least bytes of the frames the caller is shown.
// The search of the yardstick is not the program's time: the timer stops
// for it.
bench::Terminal before_frame;
std::size_t least_total = 0;
benchmark::State* timed = nullptr;

void count_frame() {
  od_kernel();
  if (timed) timed->PauseTiming();
  least_total += bench::least_bytes(before_frame, od::kit().shadow, {od::Emulation::ansi, false});
  before_frame = bench::terminal_of(od::kit().remote_encoder);
  if (timed) timed->ResumeTiming();
}

bool start_battle(game_fixture::GameDir& dir) {
  if (!dir.ok()) return false;
  // Zone 42 (droid level 52), a free cell away from Dr. Xybor's door.
  game_fixture::add_agent(dir, "Bench Fighter", "Fighter",
                          {{"p_rank", "9"}, {"p_exper", "75000"}, {"p_zone", "42"}, {"p_position", "622"},
                           {"p_life", "32000"}, {"p_maxlife", "32000"}});
  set_random_source(&kDice);
  if (!bench::door_login(dir.path(), dir.door_sys("Bench Fighter", 3), 3)) return false;
  zonecall(ZONE_DIFFICULTY);
  centercall(CENTER_LOAD, 0);
  f4assign_int(p_module, MODULE_BATTLE);
  setmodule();
  od_kernel();
  return f4int(p_module) == MODULE_BATTLE;
}

void settle() {
  od_kernel();
  usleep(20000);
}

void BM_BattleTurn(benchmark::State& state) {
  settle();
  const long long bytes_before = bench::remote_bytes;
  before_frame = bench::terminal_of(od::kit().remote_encoder);
  least_total = 0;
  set_shot_shown(count_frame);
  timed = &state;
  bool up = true;
  for (auto _ : state) {
    command_key(up ? '8' : '2');
    count_frame();
    up = !up;
  }
  set_shot_shown(nullptr);
  timed = nullptr;
  settle();
  const double bytes = static_cast<double>(bench::remote_bytes - bytes_before);
  state.counters["bytes_per_turn"] = benchmark::Counter(bytes / static_cast<double>(state.iterations()));
  state.counters["least_per_turn"] =
      benchmark::Counter(static_cast<double>(least_total) / static_cast<double>(state.iterations()));
  state.counters["ratio"] = benchmark::Counter(bench::ratio(static_cast<std::size_t>(bytes), least_total));
}

BENCHMARK(BM_BattleTurn)->Iterations(400);

}  // namespace

int main(int argc, char** argv) {
  // The report goes to standard error: standard output is the remote line.
  benchmark::Initialize(&argc, argv);
  static game_fixture::GameDir dir;
  if (!start_battle(dir)) {
    std::fprintf(stderr, "bench_battle: the battle could not be set up\n");
    return 1;
  }
  bench::run_reporting_to_stderr();
}
