#!/usr/bin/env bash
# scripts/check_includes.py on small trees: a sound one passes, and each
# wrong include or link fails naming the file, the line and the floors.
set -uo pipefail
src=$(cd "${1:?usage: check_includes_test.sh SOURCE_DIR}" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/xybor-floors-XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# A sound tree: every include and link runs downward.
base() {
  local t=$1
  rm -rf "$t"
  mkdir -p "$t/platform/door" "$t/platform/table" "$t/share" "$t/core" "$t/zone" "$t/center" "$t/app" "$t/tests/zone"
  printf '#pragma once\n' > "$t/platform/table/t.h"
  printf '#include "platform/table/t.h"\n' > "$t/platform/door/d.h"
  printf '#include "platform/door/d.h"\n' > "$t/share/s.h"
  printf '#include "share/s.h"\n#include "core/loop.h"\n' > "$t/core/loop.cpp"
  printf '#pragma once\n' > "$t/core/loop.h"
  printf '#include "core/loop.h"\n' > "$t/zone/zone.h"
  printf '#include "zone/zone.h"\n' > "$t/center/center.h"
  printf '#include "center/center.h"\n#include "zone/zone.h"\n' > "$t/app/main.cpp"
  # Tests may include any floor.
  printf '#include "app/areas.h"\n' > "$t/tests/zone/zone_test.cpp"
  printf 'add_library(xybor_core STATIC loop.cpp)\n' > "$t/core/CMakeLists.txt"
  printf 'add_library(xybor_zone STATIC zone.cpp)\ntarget_link_libraries(xybor_zone PUBLIC xybor_core)\n' \
    > "$t/zone/CMakeLists.txt"
  printf 'add_library(xybor_center STATIC center.cpp)\ntarget_link_libraries(xybor_center PUBLIC xybor_zone)\n' \
    > "$t/center/CMakeLists.txt"
}

failures=0
# One case: a name, the exit status expected, a pattern of the output (empty:
# the output must be empty), and the shell lines that spoil the sound tree.
check() {
  local name=$1 status=$2 pattern=$3 spoil=$4 t="$tmp/tree" got
  base "$t"
  (cd "$t" && eval "$spoil")
  python3 "$src/scripts/check_includes.py" --root "$t" > "$tmp/out" 2>&1
  got=$?
  local matched=1
  if [ -z "$pattern" ]; then [ -s "$tmp/out" ] && matched=0; else grep -qE -- "$pattern" "$tmp/out" || matched=0; fi
  if [[ $got -ne $status || $matched -eq 0 ]]; then
    echo "FAIL $name: status $got (expected $status), output not matching: $pattern"
    sed 's/^/  | /' "$tmp/out"
    failures=$((failures + 1))
  fi
}

floors='\(platform < share < install < serve < core < .* < app\)'
check "a sound tree passes" 0 '' ':'
check "core includes an area's header" 1 \
  "^core/loop\.cpp:3: the core floor includes zone/zone\.h of the zone floor above it $floors" \
  'printf "#include \"zone/zone.h\"\n" >> core/loop.cpp'
check "an area includes one above it" 1 \
  "^zone/zone\.h:2: the zone floor includes center/center\.h of the center floor above it $floors" \
  'printf "#include \"center/center.h\"\n" >> zone/zone.h'
check "the platform includes the game" 1 \
  "^platform/door/d\.h:2: the platform floor includes share/s\.h of the share floor above it" \
  'printf "#include \"share/s.h\"\n" >> platform/door/d.h'
check "a library links one above it" 1 \
  "^zone/CMakeLists\.txt:2: xybor_zone of the zone floor links xybor_center of the center floor above it $floors" \
  'printf "add_library(xybor_zone STATIC zone.cpp)\ntarget_link_libraries(xybor_zone PUBLIC xybor_core\n  xybor_center)\n" > zone/CMakeLists.txt'
check "a folder of sources with no floor" 1 '^extra/: a folder of sources with no floor' \
  'mkdir extra && printf "int x;\n" > extra/x.cpp'
check "a header of no floor" 1 '^zone/zone\.h:2: extra/x\.h is of no floor' \
  'printf "#include \"extra/x.h\"\n" >> zone/zone.h'
check "the platform layers in a cycle" 1 '^cycle platform/(door|table) -> platform/(door|table) -> platform/' \
  'printf "#include \"platform/door/d.h\"\n" >> platform/table/t.h'
# A line of a comment names no library.
check "a commented link is no link" 0 '' \
  'printf "# target_link_libraries(xybor_zone PUBLIC xybor_center)\n" >> zone/CMakeLists.txt'

[ $failures -eq 0 ] && echo "all cases passed"
exit $((failures > 0))
