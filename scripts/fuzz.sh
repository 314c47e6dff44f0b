#!/usr/bin/env bash
# Fuzzes the door kit's readers of outside input (drop files, the
# configuration file, colour codes) with libFuzzer, each for FUZZ_SECONDS
# (default 60) under AddressSanitizer and UBSan, from the seeds the tests
# use. Where clang is not installed, runs the bounded mutation test of the
# same targets from the ordinary build instead. A crash leaves its input as
# build-fuzz/crash-* and ends with a non-zero status.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}

if ! command -v clang++ >/dev/null 2>&1; then
  echo "xybor: clang++ is not installed; running the bounded mutation test instead"
  bash scripts/build.sh build
  exec build/tests/fuzz/fuzz_tests
fi

dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DXYBOR_FUZZ=ON -DXYBOR_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
targets=(drop_file config colour_codes)
cmake --build "$dir" -j"${JOBS:-$(nproc 2>/dev/null || echo 2)}" --target "${targets[@]/#/fuzz_}"
for t in "${targets[@]}"; do
  corpus="$dir/corpus/$t"
  mkdir -p "$corpus"
  echo "xybor: fuzzing $t for $seconds s"
  (cd "$dir" && "./tests/fuzz/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 "corpus/$t")
done
