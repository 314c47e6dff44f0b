#!/usr/bin/env bash
# Builds the benchmarks in an optimised tree and runs each of them. The game
# benchmark builds its game directory with the tests' fixture, so the tests
# are configured too.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh build-bench -DXYBOR_BENCH=ON -DXYBOR_TESTS=ON -DCMAKE_BUILD_TYPE=Release
shopt -s nullglob
ran=0
for b in build-bench/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  (cd build-bench/bench && "./$(basename "$b")")
  ran=1
done
[ $ran -eq 1 ] || echo "no benchmarks built"
