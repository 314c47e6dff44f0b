#!/usr/bin/env bash
# Configures (once) and builds the tree into the folder named first; further
# arguments go to CMake's configure step.
#
#   build.sh DIR [--programs] [CMAKE ARGS...]
#
# Everything is built, the tests included, unless --programs is given: then
# only the programs a sysop runs (xybor, xybor-data, xbase-check), and the
# tests are left out of a tree that was not configured with them already, so
# that playing needs no test framework.
#
# JOBS is the number of compile jobs (the Makefile sets it from its own JOBS
# or from `make -jN`); the machine's processors when it is not set.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}; shift || true
programs=0
if [ "${1:-}" = "--programs" ]; then programs=1; shift; fi

jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "xybor: JOBS must be a number of jobs (1 or more), not \"$jobs\"" >&2
  exit 2
fi

extra=()
targets=()
if [ $programs -eq 1 ]; then
  grep -q '^XYBOR_TESTS:BOOL=ON$' "$dir/CMakeCache.txt" 2>/dev/null || extra+=(-DXYBOR_TESTS=OFF)
  targets=(--target xybor xybor-data xbase-check)
else
  extra+=(-DXYBOR_TESTS=ON)
fi
extra+=("$@")
[ "${CI:-}" = "true" ] && extra+=(-DXYBOR_WERROR=ON)
cmake -S . -B "$dir" "${extra[@]}" >/dev/null
# The build runs its own JOBS jobs, not a share of a calling make's.
unset MAKEFLAGS MFLAGS MAKELEVEL
cmake --build "$dir" -j"$jobs" "${targets[@]}"
