#!/usr/bin/env bash
# What scripts/setup.sh asks for on a bare machine, for each of its uses:
# run as another user than root with nothing installed (a PATH without the
# tools, a dpkg-query that knows no package), it installs nothing and names
# what is missing.
set -uo pipefail
src=$(cd "${1:?usage: setup_sets_test.sh SOURCE_DIR}" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/xybor-setup-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/bin"
ln -s "$(command -v grep)" "$tmp/bin/grep"
printf '#!/bin/sh\nexit 1\n' > "$tmp/bin/dpkg-query"
printf '#!/bin/sh\necho 1000\n' > "$tmp/bin/id"
chmod +x "$tmp/bin/dpkg-query" "$tmp/bin/id"
bash=$(command -v bash)
# xterm.js lives in a fixed folder; where this machine has it, nothing asks for it.
if [ -f /usr/local/share/xybor/npm/node_modules/@xterm/xterm/lib/xterm.js ]; then xterm=0; else xterm=1; fi

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

build="g++ cmake make pkg-config libssh-dev libsodium-dev"
tests="zip unzip libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev python3-dbf python3 telnet sshpass openssh-client chromium chromium-driver"

# use | packages asked for | packages not asked for | whether xterm.js is asked for
cases=(
  "play|$build|$tests npm|0"
  "serve|$build $([ $xterm -eq 1 ] && echo npm)|$tests|$xterm"
  "test|$build $tests $([ $xterm -eq 1 ] && echo npm)||$xterm"
)
for c in "${cases[@]}"; do
  IFS='|' read -r use wanted unwanted want_xterm <<< "$c"
  out=$(PATH="$tmp/bin" "$bash" "$src/scripts/setup.sh" "$use" 2>&1)
  status=$?
  [ $status -eq 1 ] || fail "$use: exit status $status, not 1"
  listed=" $(sed -n 's/^xybor: these packages are missing: //p' <<< "$out") "
  for p in $wanted; do [[ "$listed" == *" $p "* ]] || fail "$use: $p is not asked for"; done
  for p in $unwanted; do [[ "$listed" != *" $p "* ]] || fail "$use: $p is asked for"; done
  if grep -q "xterm.js is missing" <<< "$out"; then got_xterm=1; else got_xterm=0; fi
  [ "$got_xterm" = "$want_xterm" ] || fail "$use: xterm.js asked for: $got_xterm, expected $want_xterm"
done

out=$(PATH="$tmp/bin" "$bash" "$src/scripts/setup.sh" everything 2>&1)
status=$?
[ $status -eq 2 ] && grep -q "usage: setup.sh" <<< "$out" || fail "an unknown use is refused with the usage (status $status)"

[ $failures -eq 0 ] && echo "all cases passed"
exit $((failures > 0))
