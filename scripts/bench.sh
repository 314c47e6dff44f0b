#!/usr/bin/env bash
# Builds the benchmarks in an optimised tree and runs each of them to its
# end. The game benchmark builds its game directory with the tests' fixture,
# so the tests are configured too. A benchmark that fails is named at the
# end, after the others have run, and makes the run fail.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh build-bench -DXYBOR_BENCH=ON -DXYBOR_TESTS=ON -DCMAKE_BUILD_TYPE=Release
shopt -s nullglob
ran=0
failed=()
for b in build-bench/bench/bench_*; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  printf "\n== %s\n" "$name"
  # Standard input is no terminal: a benchmark that waits for a key ends
  # instead of waiting for the caller's time-out.
  rc=0
  (cd build-bench/bench && "./$name" </dev/null) || rc=$?
  [ $rc -eq 0 ] || { echo "== $name ended with $rc"; failed+=("$name ($rc)"); }
  ran=1
done
[ $ran -eq 1 ] || echo "no benchmarks built"
if [ ${#failed[@]} -gt 0 ]; then
  echo "benchmarks that failed: ${failed[*]}"
  exit 1
fi
