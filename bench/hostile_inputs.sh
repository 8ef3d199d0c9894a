#!/usr/bin/env bash
# Runs the hostile inputs (bench/hostile_inputs.cpp) through a build's reference host as a viewer meets them:
# `vmx identify` for the files a viewer asks about while browsing a folder, `vmx decode` or `vmx extract` for
# the ones it opens. Prints a Markdown table: per input its size, the plug-in, the command, the host's answer,
# wall time, user + system CPU time, peak resident memory and the one-minute load average when it started.
#
#   bench/hostile_inputs.sh [--timeout S] [--memory-gib G] [--only PATTERN] [--dosp-rects N]... [BUILD_DIR]
#
#   BUILD_DIR        a Release build with the benchmarks (VMX_BENCH, the default): it holds host/vmx, plugins/
#                    and bench/vmx_hostile_inputs (default: build)
#   --timeout S      wall-clock limit of each input (default 300); an input still running is stopped and
#                    reported as such
#   --memory-gib G   address-space limit of each input (`ulimit -v`, default 8): a file that asks for more gets
#                    ERR_NO_MEMORY, or is killed, instead of taking the machine's memory
#   --only PATTERN   run only the inputs whose file name matches the extended regular expression
#   --dosp-rects N   also make and run an SP sheet of N rectangles (a mid size before the largest)
#
# The inputs run one after another: several at once would measure each other. Outputs (pictures, members) go
# to a temporary directory, removed after each input.
set -euo pipefail

timeout_s=300
memory_gib=8
only=.
generator_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --timeout) timeout_s=$2; shift 2 ;;
    --memory-gib) memory_gib=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --dosp-rects) generator_args+=(--dosp-rects "$2"); shift 2 ;;
    -h|--help) sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "hostile_inputs.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
build=$(cd "${1:-build}" && pwd)
vmx=$build/host/vmx
plugins=$build/plugins
generator=$build/bench/vmx_hostile_inputs
for f in "$vmx" "$generator"; do
  [ -x "$f" ] || { echo "hostile_inputs.sh: $f is missing (build with -DVMX_BENCH=ON)" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "hostile_inputs.sh: /usr/bin/time is missing (package time)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vmx-hostile.XXXXXX")
trap 'rm -rf "$work"' EXIT
inputs=$work/inputs
"$generator" "$inputs" "${generator_args[@]}" >/dev/null
# An empty registry: the Leaf plug-ins read their tiles in mode 0, the mode the inputs are made for.
export VEXILMORA_REGISTRY=$work/registry.reg
: >"$VEXILMORA_REGISTRY"

load() { cut -d' ' -f1 /proc/loadavg; }

# The host's answer in a few words, from its exit status and output.
answer() {
  local command=$1 status=$2 wall=$3 out=$4 err=$5
  # timeout answers 124 after its TERM, 137 after its KILL; a host killed by a signal of its own also ends 137.
  if [ "$status" -eq 124 ] || { [ "$status" -eq 137 ] && awk -v w="$wall" -v t="$timeout_s" 'BEGIN {exit !(w >= t)}'; }; then
    echo "stopped after ${timeout_s} s"
    return
  fi
  if [ "$status" -gt 128 ]; then
    echo "killed by signal $((status - 128))"
    return
  fi
  local error
  error=$(grep -o 'ERR_[A-Z_]*' "$err" | head -n 1 || true)
  case "$command" in
    identify)
      if [ "$status" -eq 0 ]; then
        echo "read by $(awk '{print $1}' "$out" | paste -sd, - | sed 's/,/, /g')"
      else
        echo "${error:-exit $status}"
      fi ;;
    decode)
      local n
      n=$(grep -c 'bits per pixel' "$out" || true)
      if [ "$status" -eq 0 ]; then echo "$n picture$([ "$n" -eq 1 ] || echo s)"; else echo "${error:-exit $status}"; fi ;;
    extract)
      if [ "$status" -eq 0 ]; then
        awk -F': ' '{n++; b += $NF + 0} END {printf "%d file%s, %.0f bytes\n", n, n == 1 ? "" : "s", b}' "$out"
      else
        echo "${error:-exit $status}"
      fi ;;
  esac
}

echo "Hostile inputs through $vmx, one at a time; limits: ${timeout_s} s and ${memory_gib} GiB of address space each."
echo "$(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo) of memory; load at the start: $(cut -d' ' -f1-3 /proc/loadavg)."
echo
echo "| input | bytes | plug-in | command | asks for | answer | wall | CPU (user + system) | peak resident | load |"
echo "|---|---|---|---|---|---|---|---|---|---|"
while IFS=$'\t' read -r file command plugin asks; do
  [[ $file =~ $only ]] || continue
  out=$work/out
  rm -rf "$out"
  mkdir -p "$out"
  # Only the plug-in under test for an extraction: a plug-in of a wider archive family (elfarc4-arc beside
  # elfarc4dj-arc) would otherwise take the file first.
  case "$command" in
    identify) args=(identify "$inputs/$file") ;;
    decode) args=(decode "$inputs/$file" -o "$out/picture.png") ;;
    extract) args=(extract "$inputs/$file" -d "$out" --plugin "$plugin") ;;
  esac
  started_load=$(load)
  echo "running $file ($command)" >&2
  status=0
  (
    ulimit -v $((memory_gib * 1024 * 1024))
    exec /usr/bin/time -f '%e %U %S %M' -o "$work/time" \
      timeout -k 10 "$timeout_s" "$vmx" "${args[@]}" --plugins "$plugins"
  ) >"$work/stdout" 2>"$work/stderr" || status=$?
  read -r wall user system peak_kb < <(tail -n 1 "$work/time")
  result=$(answer "$command" "$status" "$wall" "$work/stdout" "$work/stderr")
  bytes=$(stat -c %s "$inputs/$file")
  cpu=$(awk -v u="$user" -v s="$system" 'BEGIN {printf "%.1f s (%.1f + %.1f)", u + s, u, s}')
  peak=$(awk -v k="$peak_kb" 'BEGIN {printf "%.0f MB", k * 1024 / 1e6}')
  printf '| %s | %s | %s | %s | %s | %s | %.1f s | %s | %s | %s |\n' "$file" "$bytes" "$plugin" "vmx ${args[0]}" \
    "$asks" "$result" "$wall" "$cpu" "$peak" "$started_load"
  rm -rf "$out"
done <"$inputs/inputs.tsv"
echo
echo "Load at the end: $(cut -d' ' -f1-3 /proc/loadavg)."
