// Bytes and time to bring a caller's screen up to date: a full screen of
// coloured text and boxes, and one step of a figure with an attribute
// change, in ANSI, AVATAR and ANSI with UTF-8; next to the least bytes a
// terminal needs for the same change (bench/least_bytes.h), as a ratio, and
// to what a cell-by-cell encoder (every cell of the changed screen, each
// with its attribute) would send.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/least_bytes.h"
#include "platform/door/encoder.h"
#include "platform/door/shadow.h"

namespace {

using od::Emulation;
using od::Encoder;
using od::EncoderOptions;
using od::Shadow;

void box(Shadow& s, int left, int top, int right, int bottom, int attr) {
  s.set_attr(attr);
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      bool edge_r = r == top || r == bottom, edge_c = c == left || c == right;
      unsigned char ch = edge_r && edge_c ? (r == top ? (c == left ? 0xDA : 0xBF) : (c == left ? 0xC0 : 0xD9))
                         : edge_r       ? 0xC4
                         : edge_c       ? 0xB3
                                        : 0;
      if (ch) s.set_cell(r, c, od::Cell{ch, static_cast<unsigned char>(attr)});
    }
}

// A zone screen: a framed map of coloured cells, a status box, prompt lines.
void zone_screen(Shadow& s) {
  s.set_attr(7);
  s.clear();
  box(s, 1, 1, 54, 18, 0x0F);
  static const unsigned char kGlyphs[] = {0xB0, 0xB0, 0xB0, ' ', ' ', 0xDB, 4, 3, 0xB1};
  static const int kAttrs[] = {0x02, 0x02, 0x02, 0x07, 0x07, 0x06, 0x0B, 0x0C, 0x0A};
  unsigned seed = 7;
  for (int r = 2; r <= 17; ++r)
    for (int c = 2; c <= 53; ++c) {
      seed = seed * 1103515245u + 12345u;
      unsigned k = (seed >> 16) % 9;
      s.set_cell(r, c, od::Cell{kGlyphs[k], static_cast<unsigned char>(kAttrs[k])});
    }
  box(s, 55, 1, 78, 16, 0x0F);
  const char* labels[] = {"Agent", "Rank", "Gleckles", "Experience", "Zone", "Weapon", "Armour", "Life"};
  for (int i = 0; i < 8; ++i) {
    s.set_attr(0x0F);
    s.move(2 + i, 57);
    s.write(labels[i]);
    s.set_attr(0x0E);
    s.move(2 + i, 70);
    s.write(std::to_string(1000 * i + 17));
  }
  s.set_attr(0x0A);
  s.move(20, 1);
  s.write("A droid blocks the way north. Fight it? ");
  s.set_attr(0x0E);
  s.write("(Y)es or (N)o");
  s.move(22, 1);
}

// Every cell with a position at each row start and a full attribute at each
// cell: what an encoder without a model of the terminal sends.
size_t cell_by_cell(const Shadow& s) {
  size_t bytes = 0;
  for (int r = 1; r <= od::kCallerRows; ++r) {
    std::string out;
    od::ansi_codes().position(out, r, 1);
    for (int c = 1; c <= od::kCols; ++c) {
      od::ansi_codes().attribute(out, 0, false, s.cell(r, c).attr);
      out += static_cast<char>(s.cell(r, c).ch);
    }
    bytes += out.size();
  }
  return bytes;
}

struct Remote {
  Emulation emulation;
  bool utf8;
};

void report(benchmark::State& state, size_t bytes, size_t least) {
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["least"] = static_cast<double>(least);
  state.counters["ratio"] = bench::ratio(bytes, least);
}

void BM_FullScreen(benchmark::State& state, Remote remote) {
  Shadow s;
  zone_screen(s);
  size_t bytes = 0;
  bench::Terminal blank = bench::terminal_of(Encoder(EncoderOptions{remote.emulation, remote.utf8, od::kCallerRows, false}));
  for (auto _ : state) {
    Encoder e(EncoderOptions{remote.emulation, remote.utf8, od::kCallerRows, false});
    std::string out;
    e.update(s, out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  report(state, bytes, bench::least_bytes(blank, s, {remote.emulation, remote.utf8}));
  state.counters["cell_by_cell_bytes"] = static_cast<double>(cell_by_cell(s));
}

void BM_OneStep(benchmark::State& state, Remote remote) {
  Shadow s;
  zone_screen(s);
  Encoder e(EncoderOptions{remote.emulation, remote.utf8, od::kCallerRows, false});
  std::string out;
  e.update(s, out);
  size_t bytes = 0, least = 0;
  int col = 10;
  auto step = [&]() {
    // The agent's figure leaves its cell (the ground comes back) and
    // appears in the next one in its own colour; the cursor goes home to
    // the command row.
    s.set_cell(9, col, od::Cell{0xB0, 0x02});
    col = col == 40 ? 10 : col + 1;
    s.set_cell(9, col, od::Cell{2, 0x0B});
    s.move(22, 1);
    out.clear();
    e.update(s, out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  };
  for (auto _ : state) step();
  bench::Terminal before = bench::terminal_of(e);
  step();
  least = bench::least_bytes(before, s, {remote.emulation, remote.utf8});
  report(state, bytes, least);
  // Cell by cell, a step resends the screen.
  state.counters["cell_by_cell_bytes"] = static_cast<double>(cell_by_cell(s));
}

BENCHMARK_CAPTURE(BM_FullScreen, ansi, Remote{Emulation::ansi, false});
BENCHMARK_CAPTURE(BM_FullScreen, avatar, Remote{Emulation::avatar, false});
BENCHMARK_CAPTURE(BM_FullScreen, utf8, Remote{Emulation::ansi, true});
BENCHMARK_CAPTURE(BM_OneStep, ansi, Remote{Emulation::ansi, false});
BENCHMARK_CAPTURE(BM_OneStep, avatar, Remote{Emulation::avatar, false});
BENCHMARK_CAPTURE(BM_OneStep, utf8, Remote{Emulation::ansi, true});

}  // namespace

BENCHMARK_MAIN();
