#!/usr/bin/env bash
# Builds the game directory from content/ and starts local play in it.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
game="$dir/game"
"$dir/tools/xybor-data" build "$game"
cd "$game"
exec "../core/xybor" local "${XYBOR_CALLER:-Sysop}"
