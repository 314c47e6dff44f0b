#!/usr/bin/env bash
# Builds the game directory from content/ and starts local play in it, or,
# given `serve`, hosts it with `xybor serve`.
#
#   play.sh [BUILD [serve]]
#
# XYBOR_CALLER names the caller (the sysop by default). A game directory
# made before keeps what the agents filled (agents, messages, news, phone,
# board, destroyers roll, game mode) and the sysop's XYBOR.CFG; the shipped
# content is laid anew, so every `make play` shows the content as it stands.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
mode=${2:-play}
game="$dir/game"
data="$dir/tools/xybor_data/xybor-data"
[ -x "$data" ] || data="$dir/tools/xybor-data"

if [ -f "$game/PLAYERS.DBF" ]; then
  fresh=$(mktemp -d)
  trap 'rm -rf "$fresh"' EXIT
  "$data" build "$fresh/game"
  for f in "$fresh/game"/*; do
    case "$(basename "$f")" in
      PLAYERS.*|MESSAGE.*|NEWS.*|PHONE.*|CHAT.*|DESTROYS.*|MAINT.*) ;;
      XYBOR.CFG) [ -e "$game/XYBOR.CFG" ] || cp "$f" "$game/" ;;
      *) cp -f "$f" "$game/" ;;
    esac
  done
  rm -rf "$fresh"
  trap - EXIT
else
  "$data" build "$game"
fi

cd "$game"
if [ "$mode" = serve ]; then
  exec ../app/xybor serve .
fi
# Every orderly end of a call, a hang-up and a time-out return errorlevel
# 10 to the BBS; here that is the end of play, not a failure.
status=0
"../app/xybor" local "${XYBOR_CALLER:-Sysop}" || status=$?
[ "$status" -eq 10 ] && status=0
exit "$status"
