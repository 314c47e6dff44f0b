#!/usr/bin/env bash
# Builds the release archive that `xybor-install upgrade` puts in place: GAME.ZIP
# holding the new program (as ixybor), the screens and fresh tables made by
# xybor-data, and the list of the game directory, XYBOR.LST. It is written
# to BUILD/release/ beside the installer, the two files a sysop copies into
# his game directory.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
data="$dir/tools/xybor_data/xybor-data"
program="$dir/app/xybor"
installer="$dir/install/xybor-install"
for f in "$data" "$program" "$installer"; do
  [ -x "$f" ] || { echo "release: $f is missing; build first (make build)" >&2; exit 1; }
done

out="$dir/release"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$data" build "$work/game"
# The sysop's settings are his own: the release brings no XYBOR.CFG that
# the upgrade would put over them.
rm -f "$work/game/XYBOR.CFG"
cp "$program" "$work/game/ixybor"
# Every file the release brings must be a plain file the installer unpacks
# without folders.
if find "$work/game" -mindepth 1 ! -type f | grep -q .; then
  echo "release: xybor-data made folders in the game directory; GAME.ZIP holds files only" >&2
  exit 1
fi
mkdir -p "$out"
rm -f "$out/GAME.ZIP"
(cd "$work/game" && zip -q -X -j "$work/GAME.ZIP" ./*)
mv "$work/GAME.ZIP" "$out/GAME.ZIP"
cp -f "$installer" "$out/xybor-install"
echo "release: $out/GAME.ZIP and $out/xybor-install"
