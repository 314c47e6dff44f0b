#!/usr/bin/env bash
# Configures (once) and builds the tree into the folder named first; further
# arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}; shift || true
extra=("$@")
[ "${CI:-}" = "true" ] && extra+=(-DXYBOR_WERROR=ON)
cmake -S . -B "$dir" "${extra[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc 2>/dev/null || echo 2)"
