#!/usr/bin/env bash
# Fuzzes plug-ins with libFuzzer: builds build-fuzz (clang, VMX_FUZZ), makes the seed corpora, then runs every
# named plug-in (default: every plug-in the build made) for a time, a few at once, at the lowest priority.
#
#   tests/fuzz/run.sh [--seconds N] [--runs N] [--jobs J] [--ci] [--keep-going] [--no-build] [PLUGIN...]
#
#   --seconds N  time per plug-in (default 600)
#   --runs N     also stop a plug-in after N executions (default: no limit)
#   --jobs J     plug-ins fuzzed at once (default 3)
#   --ci         the short pass of the test command: 3 seconds per plug-in, as many at once as there are cores,
#                pictures above 64 MiB refused as a host short of memory refuses them (see below)
#   --keep-going record hangs and out-of-memory inputs and go on fuzzing (libFuzzer's fork mode); crashes and
#                leaks still stop the run.
#   --no-build   use build-fuzz as it is
#   PLUGIN       a deliverable name, e.g. tcg-pic
#
# Each plug-in keeps its grown corpus in build-fuzz/fuzz/corpus/<plug-in>/ between runs; crashing, leaking and
# hanging inputs go to build-fuzz/fuzz/findings/<plug-in>/, the log to build-fuzz/fuzz/logs/<plug-in>.log, and one
# line per plug-in (seconds, executions, result) to build-fuzz/fuzz/summary.txt (this run) and history.txt (every
# run). Exit status 1 when any plug-in had a finding.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=$root/build-fuzz

seconds=600
alloc_mb=512
runs=0
jobs=3
do_build=1
keep_going=()
plugins=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --ci) seconds=3; jobs=$(nproc); alloc_mb=64; shift ;;
    --keep-going) keep_going=(-fork=1 -ignore_timeouts=1 -ignore_ooms=1); shift ;;
    --no-build) do_build=0; shift ;;
    -h|--help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "run.sh: unknown option $1" >&2; exit 2 ;;
    *) plugins+=("$1"); shift ;;
  esac
done

if [ "$do_build" = 1 ]; then
  if ! command -v clang++ >/dev/null || [ ! -f "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)" ]; then
    bash cmake/setup-debian.sh
  fi
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVMX_FUZZ=ON -DVMX_BENCH=OFF >/dev/null
  fi
  # A plug-in directory added since the last configure is picked up by the build's own re-run of cmake only when
  # a CMakeLists.txt it knows changed; configure again so that every plug-in is declared.
  cmake "$build" >/dev/null
  cmake --build "$build" --target fuzz -j"$(nproc)" >"$build/fuzz-build.log" 2>&1 || {
    tail -40 "$build/fuzz-build.log" >&2
    echo "run.sh: the fuzz build failed (log: $build/fuzz-build.log)" >&2
    exit 1
  }
fi

fuzz=$build/fuzz
target=$build/tests/fuzz/vmx_fuzz
if [ ${#plugins[@]} -eq 0 ]; then
  for f in "$build"/plugins/*.vmx; do
    [ -e "$f" ] && plugins+=("$(basename "$f" .vmx)")
  done
fi
if [ ${#plugins[@]} -eq 0 ]; then
  echo "run.sh: no plug-ins in $build/plugins" >&2
  exit 1
fi
mkdir -p "$fuzz/logs" "$fuzz/corpus" "$fuzz/findings" "$fuzz/tmp"
# This run's lines; another run may be going on beside it.
summary=$(mktemp)

fuzz_one() {
  local name=$1
  local log=$fuzz/logs/$name.log findings=$fuzz/findings/$name tmp=$fuzz/tmp/$name
  mkdir -p "$fuzz/corpus/$name" "$findings" "$tmp"
  local seeds=$fuzz/seeds/$name
  [ -d "$seeds" ] || seeds=
  local limit=()
  [ "$runs" -gt 0 ] && limit=(-runs="$runs")
  local keep=("${keep_going[@]}")
  # Findings of earlier runs stay where they are; this run's are the files newer than its stamp.
  local stamp=$fuzz/tmp/$name.start
  touch "$stamp"
  local start=$SECONDS status=0
  # A header may announce a picture block of up to 2 GiB - 1 bytes, which a few bytes can legitimately fill (a flat
  # ED8 copy, the rows past a cut JPEG's data): over a minute under the sanitizers on a loaded machine, for no
  # finding. Blocks above 512 MiB are refused here as a host short of memory refuses them, so those inputs try the
  # plug-ins' out-of-memory paths instead; a block of 512 MiB still fills in seconds. The short pass of the test
  # command runs every plug-in at once on a machine that may be busy: there a few seconds become the 30-second
  # limit, so it refuses blocks above 64 MiB; the long runs keep the large pictures.
  TMPDIR=$tmp VMX_FUZZ_PLUGIN=$name \
    ASAN_OPTIONS=detect_leaks=1:max_allocation_size_mb=$alloc_mb:allocator_may_return_null=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    nice -n 19 "$target" -timeout=30 -max_total_time="$seconds" "${limit[@]}" "${keep[@]}" -print_final_stats=1 \
      -artifact_prefix="$findings/" "$fuzz/corpus/$name" $seeds >"$log" 2>&1 || status=$?
  rm -rf "$tmp"
  local new=(find "$findings" -type f -newer "$stamp")
  local execs
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  # Fork mode counts in its progress lines instead: "#N: cov: ...".
  [ -n "$execs" ] || execs=$(sed -n 's/^#\([0-9]*\): cov:.*/\1/p' "$log" | tail -1)
  local result=clean
  if [ ${#keep[@]} -gt 0 ]; then
    # A hang is an input past the 30-second limit (timeout-*); slow-unit-* is only libFuzzer's record of its
    # slowest input so far, once one passes 10 s, and is told apart.
    local hangs slow
    hangs=$("${new[@]}" \( -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
    slow=$("${new[@]}" -name 'slow-unit-*' | wc -l)
    # Fork mode may leave an empty "crash" file when it stops a job at the end of the time; a crash counts when
    # libFuzzer counted one or kept its input.
    local crashes
    crashes=$(sed -n 's/.*oom\/timeout\/crash: [0-9]*\/[0-9]*\/\([0-9]*\).*/\1/p' "$log" | tail -1)
    if [ "${crashes:-0}" -gt 0 ] || [ -n "$("${new[@]}" \( -name 'crash-*' -o -name 'leak-*' \) -size +0c)" ]; then
      result="FINDING (see $log)"
    elif [ "$hangs" -gt 0 ]; then
      result="no crash or leak; $hangs hang or out-of-memory input(s) recorded"
    elif [ "$slow" -gt 0 ]; then
      result="clean; $slow input(s) kept as slow (over 10 s, under the 30 s limit)"
    fi
  elif [ "$status" != 0 ] || [ -n "$("${new[@]}")" ]; then
    result="FINDING (see $log)"
  fi
  local line
  line=$(printf '%-20s %6ss %10s executions  %s' "$name" "$((SECONDS - start))" "${execs:-?}" "$result")
  echo "$line"
  echo "$line" >>"$summary"
  echo "$(date -u +%FT%TZ) $line" >>"$fuzz/history.txt"
  rm -f "$stamp"
}

running=0
for name in "${plugins[@]}"; do
  if [ ! -f "$build/plugins/$name.vmx" ]; then
    echo "run.sh: no plug-in $name in $build/plugins" >&2
    exit 2
  fi
  fuzz_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

cp "$summary" "$fuzz/summary.txt"
rm -f "$summary"
if grep -q FINDING "$fuzz/summary.txt"; then
  echo "run.sh: findings: $(grep -c FINDING "$fuzz/summary.txt") plug-in(s); inputs in $fuzz/findings/" >&2
  exit 1
fi
echo "run.sh: ${#plugins[@]} plug-in(s) fuzzed, no findings"
