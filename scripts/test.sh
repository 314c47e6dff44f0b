#!/usr/bin/env bash
# Runs every test of a built tree and ends with ctest's summary.
# JOBS tests run at once (the machine's processors when it is not set).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
cd "$dir"
ctest --output-on-failure -j"${JOBS:-$(nproc 2>/dev/null || echo 2)}" --timeout 600
