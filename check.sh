#!/usr/bin/env bash
# Builds and runs every test: the normal build, the AddressSanitizer + UndefinedBehaviorSanitizer build, and the
# Windows DLLs checked under wine. Installs what a fresh Debian 12 machine lacks first (needs root).
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)

bash cmake/setup-debian.sh

echo "== normal build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build -j"$jobs" --output-on-failure

echo "== sanitizer build and tests"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVMX_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j"$jobs" --output-on-failure

echo "== Windows DLLs under wine"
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

# ---------------------------------------------------------------------------------------------------------------
# Fuzzing: a short libFuzzer pass over every plug-in (clang build in build-fuzz, a few seconds each, in parallel).
# A crash, hang, leak, escaped file or unclosed descriptor fails the check; see docs/FUZZING.md.
echo "== fuzzing: short pass over every plug-in"
tests/fuzz/run.sh --ci
