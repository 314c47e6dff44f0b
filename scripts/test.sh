#!/usr/bin/env bash
# Runs every test of a built tree and ends with ctest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
cd "$dir"
ctest --output-on-failure -j"$(nproc 2>/dev/null || echo 2)" --timeout 600
