#!/usr/bin/env bash
# Runs a test program of several nodes across two hosts of the test bed:
# the program itself on h1, its game directories in temporary folders on the
# shared volume, and every second game program it starts on h2 (the game
# fixture reads the variables set here). Exits 77 where the bed cannot run.
#
#   across.sh PROGRAM [ARGS...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bed=$(mktemp -d "${TMPDIR:-/tmp}/xybor-across-XXXXXX")
rmdir "$bed"
bash "$here/testbed.sh" up "$bed" 2
rc=$?
if [ $rc -ne 0 ]; then
  bash "$here/testbed.sh" down "$bed" 2>/dev/null
  exit $rc
fi
trap 'bash "$here/testbed.sh" down "$bed"' EXIT
bash "$here/testbed.sh" run "$bed" h1 env \
  TMPDIR="$bed/h1/mnt" \
  XYBOR_TEST_BED="$bed" \
  XYBOR_TEST_TESTBED="$here/testbed.sh" \
  XYBOR_TEST_HERE_MOUNT="$bed/h1/mnt" \
  XYBOR_TEST_OTHER_MOUNT="$bed/h2/mnt" \
  XYBOR_TEST_OTHER_HOST=h2 \
  "$@"
