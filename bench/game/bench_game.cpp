// The zone map as a caller on a door line meets it: one step (the events
// between steps, the step check, the cell redraw and the agent) and a full
// redraw of the zone screen, with a hundred agents in `players` and two
// other nodes on line (a child process holds their node locks). Reports the time in the program and the bytes sent
// to the remote line per operation.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/areas.h"
#include "bench/game/door_line.h"
#include "bench/hold_nodes.h"
#include "center/center.h"
#include "core/code.h"
#include "core/loop.h"
#include "core/move.h"
#include "core/player.h"
#include "core/talk.h"
#include "platform/door/nodelock.h"
#include "platform/door/od.h"
#include "share/cells.h"
#include "share/screen.h"
#include "sysop/maint.h"
#include "tests/fixture/game_dir.h"
#include "zone/zone.h"

namespace {

bool hold_nodes(const std::string& dir, const std::vector<int>& nodes) {
  const bool ok = bench::hold_nodes(dir, nodes);
  if (!ok) std::fprintf(stderr, "bench_game: the node locks of the other nodes could not be taken\n");
  return ok;
}

struct Door {
  game_fixture::GameDir dir;
  int free_cell = -1;
  char step_out = 0, step_back = 0;

  bool start() {
    if (!dir.ok()) {
      std::fprintf(stderr, "%s\n", dir.error().c_str());
      return false;
    }
    for (int i = 0; i < 100; ++i) {
      std::string n = std::to_string(i);
      game_fixture::add_agent(dir, "Agent Number " + n, "Agent" + n,
                              {{"p_rank", "8"}, {"p_exper", std::to_string(70000 + i * 10)},
                               {"p_zone", std::to_string(1 + i % 3)}});
    }
    game_fixture::set_agent(dir, "Agent Number 0", {{"p_node", "1"}, {"p_zone", "1"}});
    game_fixture::set_agent(dir, "Agent Number 1", {{"p_node", "2"}, {"p_zone", "1"}});
    if (!hold_nodes(dir.path(), {1, 2})) return false;
    // No battle offer, no roaming stranger, no Venus and no mission offer:
    // each of them waits for a key the benchmark never types.
    game_fixture::add_agent(dir, "Bench Caller", "Bencher",
                            {{"p_rank", "9"},
                             {"p_exper", "75000"},
                             {"p_battle", "0"},
                             {"p_flag2a", "0"},
                             {"p_flag4", "0"},
                             {"p_missflag", "0"}});
    if (!bench::door_login(dir.path(), dir.door_sys("Bench Caller", 3), 3)) return false;
    f4assign_int(p_node, 3);
    // A cell beside the agent that it may walk to and back from.
    return bench::enter_zone_map(step_out, step_back);
  }
};

Door* bench_door = nullptr;

void settle() {
  od_kernel();
  // Let the drain thread take what the kit has written.
  usleep(20000);
}

void BM_ZoneStep(benchmark::State& state) {
  settle();
  long long before = bench::remote_bytes;
  bool out = true;
  for (auto _ : state) {
    command_key(out ? bench_door->step_out : bench_door->step_back);
    od_kernel();
    out = !out;
  }
  // The loop's timing has ended; what the kit still holds is counted too.
  settle();
  state.counters["remote_bytes_per_step"] =
      benchmark::Counter(static_cast<double>(bench::remote_bytes - before) / state.iterations());
}

void BM_ZoneRedraw(benchmark::State& state) {
  settle();
  long long before = bench::remote_bytes;
  for (auto _ : state) {
    command_key('R');
    od_kernel();
  }
  // The loop's timing has ended; what the kit still holds is counted too.
  settle();
  state.counters["remote_bytes_per_redraw"] =
      benchmark::Counter(static_cast<double>(bench::remote_bytes - before) / state.iterations());
}

BENCHMARK(BM_ZoneStep);
BENCHMARK(BM_ZoneRedraw);

}  // namespace

int main(int argc, char** argv) {
  // The benchmark's report goes to standard error: standard output is the
  // door's remote line.
  benchmark::Initialize(&argc, argv);
  static Door the_door;
  bench_door = &the_door;
  if (!bench_door->start()) {
    std::fprintf(stderr, "bench_game: the game directory could not be set up\n");
    return 1;
  }
  bench::run_reporting_to_stderr();
}
