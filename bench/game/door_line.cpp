/*
 * Turns the benchmark's process into a caller's session, set up by door_login and then placed on
 * the map by enter_zone_map. A detached thread empties the output pipe and adds to remote_bytes
 * while other threads read it, hence the atomic. run_reporting_to_stderr comes last, since it ends
 * the process.
 */
#include "bench/game/door_line.h"

#include <benchmark/benchmark.h>
#include <iostream>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include "app/areas.h"
#include "center/center.h"
#include "core/code.h"
#include "core/loop.h"
#include "core/modules.h"
#include "core/move.h"
#include "core/player.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "share/cells.h"
#include "share/screen.h"
#include "sysop/maint.h"
#include "zone/zone.h"

namespace bench {

std::atomic<long long> remote_bytes{0};

namespace {

// Without a reader the pipe would fill up and the game's writes would block. End of file or a read
// error ends the thread.
void drain(int fd) {
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return;
    remote_bytes += n;
  }
}

}  // namespace

bool door_login(const std::string& game_dir, const std::string& drop, int node) {
  if (chdir(game_dir.c_str()) != 0) {
    std::fprintf(stderr, "cannot enter %s\n", game_dir.c_str());
    return false;
  }
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return false;
  // The input pipe's write end stays open, so reading standard input finds no data rather than end
  // of file.
  dup2(in[0], 0);
  dup2(out[1], 1);
  std::thread(drain, out[0]).detach();
  colornames();
  std::strncpy(od_control.info_path, drop.c_str(), sizeof od_control.info_path - 1);
  od_control.node = nodenum = node;
  register_areas();
  setglyphs();
  d4init(&code);
  opentalk();
  openplayer();
  colorback(0);
  readgamemode();
  if (seekplayer() != r4found) {
    std::fprintf(stderr, "the caller of %s has no agent\n", drop.c_str());
    return false;
  }
  return true;
}

long long sent_so_far() {
  od_kernel();
  // No byte count equals -1, so the loop sleeps at least once; it ends when a 3 ms sleep brings no
  // new byte.
  long long seen = -1;
  while (seen != remote_bytes) {
    seen = remote_bytes;
    usleep(3000);
  }
  return seen;
}

void run_reporting_to_stderr() {
  benchmark::ConsoleReporter reporter;
  reporter.SetOutputStream(&std::cerr);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  _exit(0);
}

bool enter_zone_map(char& out, char& back) {
  f4assign_int(p_module, MODULE_ZONE);
  zonecall(ZONE_DIFFICULTY);
  centercall(CENTER_LOAD, 0);
  setmodule();
  const struct {
    int delta;
    char out, back;
  } sides[] = {{1, '6', '4'}, {-1, '4', '6'}, {54, '2', '8'}, {-54, '8', '2'}};
  const int here = gorec(crow, ccol, startrow, length, startcol);
  for (const auto& s : sides) {
    // From cell 10, the step of -54 gives -44, which the range test rejects before zone is read.
    const int cell = here + s.delta;
    if (cell >= 0 && cell < ZONE_CELLS && zone[cell].glyph[0] == ' ') {
      out = s.out;
      back = s.back;
      return true;
    }
  }
  return false;
}

}  // namespace bench
