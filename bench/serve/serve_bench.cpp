// `xybor serve` under load and on each of its transports.
//
// KeyToScreen: the time from a key (one step on the zone map, to and fro)
// to the first byte of the screen's change, as a caller waits for it:
// through telnet, SSH (libssh's client) and the web's WebSocket, each set
// against the same key on the door's own line (the game on a DOOR32 socket
// as a BBS runs it) as the ratio vs_door.
//
// HeldCallers: 64 callers connected at once, 16 of them playing (each walks
// to and fro) and 48 waiting at the login; the server's CPU time set against
// the 16 games' CPU time, and its memory against one game's.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fixture/game_dir.h"
#include "tests/harness/pty_program.h"
#include "tests/serve/serve_fixture.h"

namespace {

using game_fixture::GameDir;
using serve_fixture::NetCaller;
using serve_fixture::Server;

using Clock = std::chrono::steady_clock;

// A step the map takes, and the step back: the first pair of opposite keys
// that both change the screen.
bool find_steps(NetCaller& c, std::string& out, std::string& back) {
  const char* pairs[][2] = {{"6", "4"}, {"4", "6"}, {"2", "8"}, {"8", "2"}};
  for (auto& p : pairs) {
    size_t before = c.received().size();
    c.type(p[0]);
    c.wait_quiet(150, 2000);
    if (c.received().size() == before) continue;
    before = c.received().size();
    c.type(p[1]);
    c.wait_quiet(150, 2000);
    if (c.received().size() == before) continue;
    out = p[0];
    back = p[1];
    return true;
  }
  return false;
}

// Milliseconds from each key to the first byte of its answer.
double key_to_screen(benchmark::State& state, NetCaller& c) {
  std::string out, back;
  if (!find_steps(c, out, back)) {
    state.SkipWithError("no step on the map changes the screen");
    return 0;
  }
  double total = 0;
  long keys = 0;
  bool there = false;
  for (auto _ : state) {
    size_t before = c.received().size();
    auto start = Clock::now();
    c.type(there ? back : out);
    if (!c.wait_bytes(before, 5000)) {
      state.SkipWithError("the key got no answer");
      break;
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds * 1000;
    ++keys;
    there = !there;
    c.wait_quiet(30, 2000);  // the rest of the redraw, untimed
  }
  return keys ? total / keys : 0;
}

double door_ms = 0;

void BM_KeyToScreen_Door(benchmark::State& state) {
  GameDir dir;
  int pair[2];
  if (!dir.ok() || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    state.SkipWithError("no game directory");
    return;
  }
  serve_fixture::add_account(dir, "Lena", "secret99");  // same directory contents as the others
  harness::ProgramOptions o = game_fixture::door_play(dir, dir.door32_sys("Lena", 1, pair[1]), 1);
  o.keep_fds = {pair[1]};
  harness::PtyProgram game(o);
  close(pair[1]);
  NetCaller caller(NetCaller::DoorSocket{pair[0]});
  if (!serve_fixture::new_agent(caller, "Lena")) {
    state.SkipWithError("the door did not reach the map");
    return;
  }
  door_ms = key_to_screen(state, caller);
  state.counters["ms"] = door_ms;
}

void through_server(benchmark::State& state, NetCaller::Kind kind) {
  GameDir dir;
  serve_fixture::add_account(dir, "Lena", "secret99");
  Server server(dir, {kind == NetCaller::Kind::websocket ? "WebPort 0" : "WebPort Off"});
  if (!server.ok()) {
    state.SkipWithError(server.error().c_str());
    return;
  }
  std::unique_ptr<NetCaller> c;
  if (kind == NetCaller::Kind::ssh) {
    c = std::make_unique<NetCaller>(server.port("SSH"), "Lena", "secret99");
  } else {
    c = std::make_unique<NetCaller>(server.port(kind == NetCaller::Kind::telnet ? "telnet" : "web"), kind);
    if (!serve_fixture::log_in(*c, "Lena", "secret99")) {
      state.SkipWithError("no login");
      return;
    }
  }
  if (!serve_fixture::new_agent(*c, "Lena")) {
    state.SkipWithError("the call did not reach the map");
    return;
  }
  double ms = key_to_screen(state, *c);
  state.counters["ms"] = ms;
  if (door_ms > 0) state.counters["vs_door"] = ms / door_ms;
  server.stop();
}

void BM_KeyToScreen_Telnet(benchmark::State& state) { through_server(state, NetCaller::Kind::telnet); }
void BM_KeyToScreen_Ssh(benchmark::State& state) { through_server(state, NetCaller::Kind::ssh); }
void BM_KeyToScreen_Web(benchmark::State& state) { through_server(state, NetCaller::Kind::websocket); }

// utime + stime of a process in seconds, and its resident memory in KiB.
double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t paren = all.rfind(')');
  if (paren == std::string::npos) return 0;
  std::istringstream rest(all.substr(paren + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i)
    if (i == 14 || i == 15) ticks += std::stod(field);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long rss_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

std::vector<pid_t> game_pids(const Server& server) {
  std::vector<pid_t> pids;
  std::istringstream in(server.output());
  std::string line;
  while (std::getline(in, line)) {
    size_t p = line.find(" plays (");
    size_t q = line.rfind("process ");
    if (p != std::string::npos && q != std::string::npos) pids.push_back(std::atoi(line.c_str() + q + 8));
  }
  return pids;
}

void BM_HeldCallers(benchmark::State& state) {
  constexpr int kConnected = 64, kPlaying = 16;
  GameDir dir;
  for (int i = 0; i < kPlaying; ++i) serve_fixture::add_account(dir, "Caller " + std::to_string(i), "secret99");
  Server server(dir, {"WebPort Off", "ServeNodes 16"});
  if (!server.ok()) {
    state.SkipWithError(server.error().c_str());
    return;
  }
  std::vector<std::unique_ptr<NetCaller>> callers;
  for (int i = 0; i < kConnected; ++i) callers.push_back(std::make_unique<NetCaller>(server.port("telnet")));
  std::vector<std::string> out(kPlaying), back(kPlaying);
  for (int i = 0; i < kPlaying; ++i) {
    NetCaller& c = *callers[static_cast<size_t>(i)];
    if (!serve_fixture::log_in(c, "Caller " + std::to_string(i), "secret99") ||
        !serve_fixture::new_agent(c, "Agent" + std::to_string(i)) || !find_steps(c, out[i], back[i])) {
      state.SkipWithError("a caller did not reach the map");
      return;
    }
  }
  for (int i = kPlaying; i < kConnected; ++i) callers[static_cast<size_t>(i)]->wait_for("Name:");
  std::vector<pid_t> games = game_pids(server);
  auto games_cpu = [&] {
    double sum = 0;
    for (pid_t p : games) sum += cpu_seconds(p);
    return sum;
  };
  double server_before = cpu_seconds(server.pid()), games_before = games_cpu();
  long steps = 0;
  bool there = false;
  for (auto _ : state) {
    // Every player takes one step; the round ends when each has its answer.
    std::vector<size_t> before(kPlaying);
    for (int i = 0; i < kPlaying; ++i) {
      NetCaller& c = *callers[static_cast<size_t>(i)];
      before[i] = c.received().size();
      c.type(there ? back[i] : out[i]);
    }
    for (int i = 0; i < kPlaying; ++i) {
      callers[static_cast<size_t>(i)]->wait_bytes(before[i], 5000);
      callers[static_cast<size_t>(i)]->wait_quiet(20, 2000);
    }
    steps += kPlaying;
    there = !there;
  }
  double server_cpu = cpu_seconds(server.pid()) - server_before, games_cpu_used = games_cpu() - games_before;
  long game_rss = games.empty() ? 0 : rss_kib(games.front());
  state.counters["connected"] = kConnected;
  state.counters["playing"] = kPlaying;
  state.counters["server_cpu_ms_per_step"] = steps ? server_cpu * 1000 / static_cast<double>(steps) : 0;
  state.counters["server_cpu_vs_games"] = games_cpu_used > 0 ? server_cpu / games_cpu_used : 0;
  state.counters["server_rss_kib"] = static_cast<double>(rss_kib(server.pid()));
  state.counters["server_rss_vs_one_game"] =
      game_rss > 0 ? static_cast<double>(rss_kib(server.pid())) / static_cast<double>(game_rss) : 0;
  server.stop();
}

}  // namespace

BENCHMARK(BM_KeyToScreen_Door)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyToScreen_Telnet)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyToScreen_Ssh)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyToScreen_Web)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeldCallers)->Iterations(20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
