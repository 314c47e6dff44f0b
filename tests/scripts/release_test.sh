#!/usr/bin/env bash
# scripts/release.sh on the programs of this build: GAME.ZIP holds the new
# program as ixybor, the list and every file it names, and no XYBOR.CFG
# (the sysop's settings are never replaced by an upgrade).
set -uo pipefail
src=$(cd "${1:?usage: release_test.sh SOURCE_DIR XYBOR XYBOR_DATA INSTALL}" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/xybor-release-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/build/app" "$tmp/build/tools/xybor_data" "$tmp/build/install"
ln -s "$2" "$tmp/build/app/xybor"
ln -s "$3" "$tmp/build/tools/xybor_data/xybor-data"
ln -s "$4" "$tmp/build/install/xybor-install"

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

(cd "$src" && bash scripts/release.sh "$tmp/build") > "$tmp/out" 2>&1 || { cat "$tmp/out"; fail "release.sh failed"; }
zip="$tmp/build/release/GAME.ZIP"
names=$(unzip -Z1 "$zip" 2>/dev/null)
for n in ixybor XYBOR.LST PLAYERS.DBF HELP.TXT; do
  grep -qx "$n" <<< "$names" || fail "GAME.ZIP lacks $n"
done
grep -qix "XYBOR.CFG" <<< "$names" && fail "GAME.ZIP brings a XYBOR.CFG"
for n in $(unzip -p "$zip" XYBOR.LST | grep -v '^#' | tr -d '\r'); do
  grep -qx "$n" <<< "$names" || fail "GAME.ZIP lacks $n, which its list names"
done

[ $failures -eq 0 ] && echo "all cases passed"
exit $((failures > 0))
