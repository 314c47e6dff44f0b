#!/usr/bin/env bash
# Builds the game directory from content/ and starts local play in it.
# XYBOR_CALLER names the caller (the sysop by default).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
game="$dir/game"
data="$dir/tools/xybor_data/xybor-data"
[ -x "$data" ] || data="$dir/tools/xybor-data"
"$data" build "$game"
cd "$game"
# Every orderly end of a call, a hang-up and a time-out return errorlevel
# 10 to the BBS; here that is the end of play, not a failure.
status=0
"../core/xybor" local "${XYBOR_CALLER:-Sysop}" || status=$?
[ "$status" -eq 10 ] && status=0
exit "$status"
