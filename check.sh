#!/usr/bin/env bash
# Builds and runs every test: the normal build, the AddressSanitizer + UndefinedBehaviorSanitizer build (which is
# also the fuzzing build), the Windows DLLs checked under wine, and a short fuzzing pass. Installs what a fresh
# Debian 12 machine lacks first (needs root). Each phase ends with its time (docs/PERFORMANCE.md keeps them).
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)
start=$SECONDS
phase=""
phase_start=$SECONDS
# CPU seconds (user and system) of the finished children, which a load on the machine lengthens far less than a
# phase's time: a projection to more plug-ins goes by them. `times` runs in this shell, not in a subshell.
times_file=$(mktemp)
trap 'rm -f "$times_file"' EXIT
phase_cpu=0
next_phase() {
  local cpu
  times >"$times_file"
  cpu=$(awk 'NR == 2 { t = 0; for (i = 1; i <= 2; i++) { split($i, a, "m"); t += a[1] * 60 + a[2] } printf "%d", t }' \
    "$times_file")
  [ -z "$phase" ] || echo "-- $phase: $((SECONDS - phase_start)) s, CPU $((cpu - phase_cpu)) s, load $(cut -d' ' -f1 /proc/loadavg)"
  phase=$1
  phase_start=$SECONDS
  phase_cpu=$cpu
  [ -z "$phase" ] || echo "== $phase"
}

next_phase "packages"
bash cmake/setup-debian.sh

# The release build that demo.sh makes and users run. Every build's tests run as a few GoogleTest shards per test
# executable: a process start costs more than most test cases. (A developer who wants CTest to name each case
# configures build with -DVMX_TEST_SHARDS=0.)
next_phase "normal build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVMX_TEST_SHARDS=4 >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build -j"$jobs" --output-on-failure

# One clang build serves the sanitizer tests and the fuzzing pass: the same objects, compiled once.
next_phase "sanitizer build and tests"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVMX_FUZZ=ON -DVMX_BENCH=OFF -DVMX_TEST_SHARDS=4 >/dev/null
cmake --build build-fuzz -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-fuzz -j"$jobs" --output-on-failure

next_phase "Windows DLLs under wine"
bash cmake/setup-debian-windows.sh --wine
./build-windows.sh
if tests/windows/runs_32bit.sh; then
  tests/windows/check_dlls.sh build build-win
else
  # This machine runs no 32-bit programs: the 32-bit DLLs are checked as files, and their 64-bit build from the
  # same sources runs every comparison under wine.
  echo "== this machine runs no 32-bit programs: comparing through the 64-bit DLLs"
  ./build-windows.sh --arch x86_64
  tests/windows/check_dlls.sh build build-win build-win64
fi

# A crash, hang, leak, escaped file or unclosed descriptor fails the check; see docs/FUZZING.md.
next_phase "fuzzing: short pass over every plug-in"
tests/fuzz/run.sh --ci

next_phase ""
echo "== every check passed in $((SECONDS - start)) s"
