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
# The release archive (`make release`) and the installer's tests.
have_cmd zip    || need+=(zip)
have_cmd unzip  || need+=(unzip)
for p in libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev python3-dbf python3; do
  have_pkg "$p" || need+=("$p")
done
# `xybor serve` and its tests: libssh and libsodium to build; the PC's
# text-mode font for the web page (fonts-pc); a telnet client, ssh with
# sshpass, Chromium with its WebDriver and libpng (screenshots) for the tests.
for p in libssh-dev libsodium-dev fonts-pc telnet sshpass openssh-client chromium chromium-driver libpng-dev; do
  have_pkg "$p" || need+=("$p")
done
# The web page's terminal, xterm.js, from the npm registry; never copied
# into the repository.
xterm_dir=/usr/local/share/xybor/npm
xterm_version=5.5.0
need_xterm=0
[ -f "$xterm_dir/node_modules/@xterm/xterm/lib/xterm.js" ] || need_xterm=1
[ $need_xterm -eq 1 ] && ! have_cmd npm && need+=(npm)

[ ${#need[@]} -eq 0 ] && [ $need_xterm -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  if [ ${#need[@]} -gt 0 ]; then
    echo "xybor: these packages are missing: ${need[*]}" >&2
    echo "xybor: install them as root with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${need[*]}" >&2
  fi
  if [ $need_xterm -eq 1 ]; then
    echo "xybor: xterm.js is missing; install it as root with:" >&2
    echo "  sudo npm install --prefix $xterm_dir --no-audit --no-fund @xterm/xterm@$xterm_version" >&2
  fi
  exit 1
fi

if [ ${#need[@]} -gt 0 ]; then
  echo "xybor: installing ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
if [ $need_xterm -eq 1 ]; then
  echo "xybor: installing xterm.js $xterm_version in $xterm_dir"
  mkdir -p "$xterm_dir"
  npm install --prefix "$xterm_dir" --no-audit --no-fund --loglevel=error "@xterm/xterm@$xterm_version" >/dev/null
fi
