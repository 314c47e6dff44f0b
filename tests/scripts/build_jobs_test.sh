#!/usr/bin/env bash
# The number of compile jobs and the targets scripts/build.sh hands to CMake,
# run directly and through the Makefile, with a stand-in cmake that only
# records its arguments and a stand-in nproc that reports 7 processors.
set -uo pipefail
src=$(cd "${1:?usage: build_jobs_test.sh SOURCE_DIR}" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/xybor-jobs-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/bin"
cat > "$tmp/bin/cmake" <<'FAKE'
#!/bin/sh
echo "$*" >> "$CMAKE_LOG"
FAKE
printf '#!/bin/sh\necho 7\n' > "$tmp/bin/nproc"
chmod +x "$tmp/bin/cmake" "$tmp/bin/nproc"
export PATH="$tmp/bin:$PATH" CMAKE_LOG="$tmp/cmake.log"
unset JOBS MAKEFLAGS MFLAGS MAKELEVEL CI

failures=0
# One case: a name, the configure and build lines expected (as patterns), a
# command line. `make -o setup` leaves the machine's set-up out.
check() {
  local name=$1 configure=$2 build=$3; shift 3
  : > "$CMAKE_LOG"
  (cd "$src" && env "$@") > "$tmp/out" 2>&1
  local got_configure got_build
  got_configure=$(grep -- '^-S ' "$CMAKE_LOG" | head -1)
  got_build=$(grep -- '^--build ' "$CMAKE_LOG" | head -1)
  if [[ "$got_configure" != $configure || "$got_build" != $build ]]; then
    echo "FAIL $name"
    echo "  configure: $got_configure   (expected $configure)"
    echo "  build:     $got_build   (expected $build)"
    sed 's/^/  | /' "$tmp/out"
    failures=$((failures + 1))
  fi
}

t="$tmp/tree"
check "JOBS given to the script"   "* -DXYBOR_TESTS=ON"  "--build $t -j3"   JOBS=3 bash scripts/build.sh "$t"
check "no JOBS: every processor"   "*"                   "--build $t -j7"   bash scripts/build.sh "$t"
check "make -jN"                   "*"                   "--build $t -j5"   make -s -o setup -j5 build BUILD="$t"
check "make JOBS=N"                "*"                   "--build $t -j2"   make -s -o setup JOBS=2 build BUILD="$t"
check "JOBS wins over -jN"         "*"                   "--build $t -j2"   make -s -o setup -j5 JOBS=2 build BUILD="$t"
check "JOBS from the environment"  "*"                   "--build $t -j4"   JOBS=4 make -s -o setup build BUILD="$t"
check "plain make"                 "*"                   "--build $t -j7"   make -s -o setup build BUILD="$t"
check "programs without tests"     "* -DXYBOR_TESTS=OFF" "--build $t -j3 --target xybor xybor-data xbase-check" \
      JOBS=3 bash scripts/build.sh "$t" --programs

# A tree configured with the tests keeps them when only the programs are built.
mkdir -p "$t" && echo 'XYBOR_TESTS:BOOL=ON' > "$t/CMakeCache.txt"
check "programs in a tree with tests" "-S . -B $t" "--build $t -j3 --target xybor xybor-data xbase-check" \
      JOBS=3 bash scripts/build.sh "$t" --programs

for bad in x 0 -2 "3 4"; do
  : > "$CMAKE_LOG"
  (cd "$src" && JOBS="$bad" bash scripts/build.sh "$t") > "$tmp/out" 2>&1
  status=$?
  if [ $status -ne 2 ] || [ -s "$CMAKE_LOG" ] || ! grep -q "JOBS must be a number" "$tmp/out"; then
    echo "FAIL JOBS=\"$bad\" is refused before CMake runs (status $status)"
    failures=$((failures + 1))
  fi
done

[ $failures -eq 0 ] && echo "all cases passed"
exit $((failures > 0))
