#!/usr/bin/env bash
# Installs what a fresh machine lacks to build, test and play. Only what is
# missing, without questions; `apt-get update` runs once, and only when
# something has to be installed.
set -euo pipefail

need=()
have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

have_cmd g++    || need+=(g++)
have_cmd cmake  || need+=(cmake)
have_cmd make   || need+=(make)
have_cmd pkg-config || need+=(pkg-config)
for p in libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev python3-dbf python3; do
  have_pkg "$p" || need+=("$p")
done

[ ${#need[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "xybor: these packages are missing: ${need[*]}" >&2
  echo "xybor: install them as root with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${need[*]}" >&2
  exit 1
fi

echo "xybor: installing ${need[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
