// A game played inside the benchmark's own process as a caller on a door
// line: standard input and output become pipes, a thread drains the output
// and counts its bytes (the remote line), and the caller of a drop file is
// logged in as the program's start-up does it.
#pragma once

#include <atomic>
#include <string>

namespace bench {

// Bytes the remote line has received so far.
extern std::atomic<long long> remote_bytes;

// In the game directory `game_dir`: the pipes and their drain, the colour
// words, the drop directory `drop` and node `node`, the areas, the glyphs,
// the table store, the texts, the agents and the game mode, and the
// caller's own record current. False, with a line on standard error, when a
// step fails. A scripted random source is installed before the call.
bool door_login(const std::string& game_dir, const std::string& drop, int node);

// After door_login: puts the caller on the zone map of its record (the zone's
// difficulty, the center's layout, the module entered) and finds a free cell
// beside it: `out` is the key that steps there and `back` the key that
// returns. False when every side is blocked.
bool enter_zone_map(char& out, char& back);

// Sends what the kit holds and waits until the drain has counted it; the
// bytes counted so far.
long long sent_so_far();

// Runs the benchmarks named on the command line with the report on standard
// error (standard output is the remote line), then ends the process without
// running the game's exit handlers.
[[noreturn]] void run_reporting_to_stderr();

}  // namespace bench
