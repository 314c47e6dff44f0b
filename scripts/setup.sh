#!/usr/bin/env bash
# Installs what a fresh machine lacks, without questions, for one of three
# uses:
#
#   setup.sh play    building the programs and playing locally
#   setup.sh serve   that, and what `xybor serve` needs at run time (xterm.js)
#   setup.sh test    everything: that, and what the tests and benchmarks need
#                    (the default)
#
# The `xybor` program links its server, so playing needs libssh and
# libsodium to build it. Only what is missing is installed; `apt-get update`
# runs once, and only when something has to be installed. As another user
# than root it installs nothing and prints the commands to run.
set -euo pipefail

use=${1:-test}
case "$use" in
  play|serve|test) ;;
  *) echo "usage: setup.sh [play|serve|test]" >&2; exit 2 ;;
esac

need=()
have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# Building: the compiler and CMake; pkg-config, libssh and libsodium for
# the server inside `xybor`.
have_cmd g++    || need+=(g++)
have_cmd cmake  || need+=(cmake)
have_cmd make   || need+=(make)
have_cmd pkg-config || need+=(pkg-config)
for p in libssh-dev libsodium-dev; do
  have_pkg "$p" || need+=("$p")
done

if [ "$use" = test ]; then
  # The release archive (`make release`) and the installer's tests.
  have_cmd zip    || need+=(zip)
  have_cmd unzip  || need+=(unzip)
  # The test framework, the benchmarks, the screen tests' terminal and the
  # table tests' second xBase reader.
  for p in libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev python3-dbf python3; do
    have_pkg "$p" || need+=("$p")
  done
  # The server's tests: a telnet client, ssh with sshpass, and Chromium with
  # its WebDriver for the web page, libpng to read its screenshots.
  for p in telnet sshpass openssh-client chromium chromium-driver libpng-dev; do
    have_pkg "$p" || need+=("$p")
  done
  # The boards' RLogin: Debian's rlogin client.
  have_pkg rsh-client || need+=(rsh-client)
  # `make deb` and its test: dpkg-shlibdeps, Debian's package checker, and
  # what checks the systemd units, renders the manual pages and rotates the log.
  for p in dpkg-dev lintian systemd man-db logrotate; do
    have_pkg "$p" || need+=("$p")
  done
  # The tests across hosts: a GlusterFS server and its FUSE client, nftables
  # to cut a host off, HAProxy in front of two servers.
  for p in glusterfs-server glusterfs-client nftables haproxy; do
    have_pkg "$p" || need+=("$p")
  done
fi

# The web pages' letters: the PC's VGA font (Debian's fonts-pc).
if [ "$use" != play ]; then
  have_pkg fonts-pc || need+=(fonts-pc)
fi

# The web page's terminal, xterm.js, from the npm registry; never copied
# into the repository.
xterm_dir=/usr/local/share/xybor/npm
xterm_version=5.5.0
need_xterm=0
if [ "$use" != play ]; then
  [ -f "$xterm_dir/node_modules/@xterm/xterm/lib/xterm.js" ] || need_xterm=1
  [ $need_xterm -eq 1 ] && ! have_cmd npm && need+=(npm)
fi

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
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
if [ $need_xterm -eq 1 ]; then
  echo "xybor: installing xterm.js $xterm_version in $xterm_dir"
  mkdir -p "$xterm_dir"
  npm install --prefix "$xterm_dir" --no-audit --no-fund --loglevel=error "@xterm/xterm@$xterm_version" >/dev/null
fi
