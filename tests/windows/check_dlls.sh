#!/usr/bin/env bash
# Checks the Windows DLLs against the Linux build under wine: their imports and exports, their information
# strings, every sample file decoded, identified and extracted through them, byte for byte, the rules only Windows
# has (member names with a ':' or a device name, shortcut texts naming network paths or devices), the cases of the
# walk below the output folder that the archive tests run on Linux, with Windows' answers, the host's paths read by
# the system's code page (1252 and 932), archives that reach past 2 GiB (one a file of exactly 4 GiB - 1 bytes), and
# archives read through a packed member of another.
#
# usage: tests/windows/check_dlls.sh [LINUX_BUILD [WINDOWS_BUILD [RUN_BUILD]]]  (defaults: build, build-win)
#
# RUN_BUILD (default WINDOWS_BUILD) is the Windows build whose DLLs and host run under wine. On a machine that
# runs no 32-bit programs it is the 64-bit build of the same sources (./build-windows.sh --arch x86_64): the
# 32-bit DLLs are then checked as files (format, imports, exports, information string in their resources) and the
# 64-bit ones run every comparison.
#
# Plug-ins and samples are found by listing <linux>/plugins/*.vmx and <linux>/samples/<deliverable>/*, so a new
# plug-in is covered as soon as both builds have it. The sample files are compared in parallel, as many at once
# as there are cores ($VMX_JOBS overrides). Prints one line per mismatch and a summary; the exit status is 1 when
# anything differs or a DLL is missing.
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
linux=$(cd "${1:-$top/build}" && pwd) || exit 2
windows=$(cd "${2:-$top/build-win}" && pwd) || exit 2
run=$(cd "${3:-$windows}" && pwd) || exit 2

lvmx=$linux/host/vmx
wvmx=$run/host/vmx.exe
for f in "$lvmx" "$windows/host/vmx.exe" "$wvmx"; do
  [ -f "$f" ] || { echo "check_dlls: $f is missing; build both targets first" >&2; exit 2; }
done
[ -d "$linux/samples" ] || { echo "check_dlls: $linux/samples is missing; build the samples target" >&2; exit 2; }

# The system's own DLLs: a plug-in that needs any other one does not load beside a viewer.
allowed_dlls='^(KERNEL32|USER32|ADVAPI32|GDI32|COMDLG32|COMCTL32|SHELL32|msvcrt)\.dll$'

# The objdump that reads a PE file of either width, and the wine loader that runs the host of RUN_BUILD.
# Only the lines the checks read: the rest (unwind tables above all) is most of its output.
objdump_pe() {
  x86_64-w64-mingw32-objdump -p "$@" |
    sed -n -e '/ file format /p' -e '/^Magic/p' -e '/^\tDLL$/p' -e '/^\tDLL Name: /p' -e '/\[Ordinal\/Name Pointer\] Table/,/^$/p'
}
if grep -q '^Magic.*(PE32+)' <<<"$(objdump_pe "$wvmx")"; then
  wine=/usr/lib/wine/wine64
  export WINEARCH=win64 WINELOADER=/usr/lib/wine/wine64
  run_bits=64
else
  wine=wine
  run_bits=32
fi
export WINEPREFIX=$run/wine WINEDEBUG=-all DISPLAY= WINEDLLOVERRIDES='mscoree,mshtml='
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== making the wine prefix $WINEPREFIX"
  if ! why=$("$wine" wineboot -i 2>&1 >/dev/null); then
    echo "check_dlls: wineboot failed: $(tail -n1 <<<"$why")" >&2
    exit 2
  fi
  # wineboot returns while the new prefix's services are still starting; the runs below begin once they are done.
  wineserver -w
fi
# One server for every run below, stopped at the end.
wineserver -p
trap 'wineserver -k >/dev/null 2>&1' EXIT
# The comparisons run through the host's batch command; a host built before it would leave every one without a
# result.
if ! "$wine" "$wvmx" batch --help >/dev/null 2>&1; then
  echo "check_dlls: $wvmx has no 'batch' command (built before it?); build it again with ./build-windows.sh" >&2
  exit 2
fi

work=$run/check
rm -rf "$work"
mkdir -p "$work/results"
jobs=${VMX_JOBS:-$(nproc)}
# The Linux runs keep their settings in a file of their own (the Leaf PAK2 plug-in writes its key there); the
# wine prefix holds the DLLs' registry.
export VEXILMORA_REGISTRY=$work/registry.reg

# Each comparison leaves one line in a results file, the file of the sample being compared when several run at
# once; the summary counts them all.
results=$work/results/main
pass() { echo PASS >>"$results"; }
fail() { # message, in one or more words
  echo "MISMATCH: $*" >>"$results"
  echo "MISMATCH: $*"
}

# A Linux path as the Windows host is given it: drive Z: is the root, with backslashes as a viewer passes them.
winpath() { local p="Z:$1"; printf '%s' "${p//\//\\}"; }
# Whether a wine run ended for wine's own reasons, which say nothing about the DLLs: the connection between wine's
# client and server lost on a loaded machine ("wine client error"), or, given the status file its last command
# writes, the host gone before writing it with no exception of its own (a crash in a plug-in is reported on wine's
# stderr as "Unhandled ..."). Such a run is repeated, twice at most; a crash is not, and ends the same every time.
wine_lost() { # stderr-file [status-file]
  grep -q 'wine client error' "$1" && return 0
  [ $# -ge 2 ] && [ ! -f "$2" ] && ! grep -q 'Unhandled' "$1"
}
# The Windows program writes CRLF line ends.
wrun() {
  local out err status attempt
  out=$(mktemp)
  err=$(mktemp)
  for attempt in 1 2 3; do
    status=0
    "$wine" "$wvmx" "$@" >"$out" 2>"$err" || status=$?
    wine_lost "$err" || break
  done
  tr -d '\r' <"$out"
  cat "$err" >&2
  rm -f "$out" "$err"
  return "$status"
}
# The result code a failed command names, or "exit N".
outcome() { # status stderr-file
  outcome_of "$@"
  echo "$outcome"
}
# The same into $outcome, without starting a process.
outcome_of() { # status stderr-file
  local err
  if [ "$1" = 0 ]; then
    outcome=ok
  else
    read_text err "$2"
    [[ $err =~ ERR_[A-Z0-9_]* ]] && outcome="exit $1 ${BASH_REMATCH[0]}" || outcome="exit $1 "
  fi
}
# A file's text (empty when it is missing), CRs dropped and the final line end too, into the named variable.
read_text() { # variable file
  local -n text=$1
  text=
  [ -f "$2" ] && IFS= read -r -d '' text <"$2"
  text=${text//$'\r'/}
  text=${text%$'\n'}
  return 0
}
# Two directories with the same files holding the same bytes.
same_tree() { diff -r -q "$1" "$2" >/dev/null 2>&1; }
# Every path below a directory, relative to it.
tree_names() { find "$1" -printf '%P\n' 2>/dev/null | sort; }
# A file's text on one line, for a message.
one_line() { tr -d '\r' <"$1" | tr -s ' \n' ' '; }
# The DLLs a PE file imports beyond the system's own.
foreign_imports() { sed -n 's/^\tDLL Name: //p' | grep -viE "$allowed_dlls" | tr '\n' ' '; }
# Turns the lines of a check made in one program ("PASS", or "MISMATCH: what") into results. Starting a process
# costs more than most checks, so the checks of every DLL are made by one objdump and one awk.
record() { local line; while IFS= read -r line; do if [ "$line" = PASS ]; then pass; else fail "${line#MISMATCH: }"; fi; done; }
# Every plug-in's DLL in one build, of the given width (32 or 64): a DLL, importing only system DLLs, exporting what
# the Linux plug-in does (its own C functions, listed in $work/exports.linux as "name<TAB>function"; the window
# procedure is the one whose Windows name keeps its decoration, with or without the leading "_" that another
# compiler's export gives it). The names of the DLLs that export Configure go to $work/configure-<bits>.
check_dlls_of() { # build bits
  local build=$1 bits=$2 name dlls=()
  for name in "${plugins[@]}"; do
    if [ -f "$build/plugins/$name.vmx" ]; then
      dlls+=("$build/plugins/$name.vmx")
    else
      fail "$name: no DLL at $build/plugins/$name.vmx"
    fi
  done
  [ ${#dlls[@]} -gt 0 ] || return 0
  objdump_pe "${dlls[@]}" | awk -v bits="$bits" -v allowed="$allowed_dlls" -v exports="$work/exports.linux" \
      -v configure="$work/configure-$bits" '
    BEGIN {
      magic = bits == 64 ? "(PE32+)" : "(PE32)"
      allowed = toupper(allowed)
      while ((getline line < exports) > 0) {
        split(line, f, "\t")
        wanted[f[1] SUBSEP f[2]] = 1
        want_count[f[1]]++
        want_list[f[1]] = want_list[f[1]] f[2] " "
      }
      printf "" >configure
    }
    function finish() {
      if (name == "") return
      print is_magic && is_dll ? "PASS" : "MISMATCH: " name ": not a " bits "-bit Windows DLL"
      print bad == "" ? "PASS" : "MISMATCH: " name ": needs DLLs beyond the system\047s: " bad
      same = have_count == want_count[name]
      for (i = 1; i <= have_count; i++) if (!((name SUBSEP have[i]) in wanted)) same = 0
      if (same) print "PASS"
      else {
        list = ""
        for (i = 1; i <= have_count; i++) list = list have[i] " "
        print "MISMATCH: " name ": exports " list "where Linux exports " want_list[name]
      }
      if (has_configure) print name >>configure
    }
    / file format pei-/ {
      finish()
      name = $1
      sub(/:$/, "", name)
      sub(/.*\//, "", name)
      sub(/\.vmx$/, "", name)
      is_magic = is_dll = has_configure = in_exports = have_count = 0
      bad = ""
      next
    }
    /^Magic/ { if (index($0, magic)) is_magic = 1; next }
    /^\tDLL$/ { is_dll = 1; next }
    /^\tDLL Name: / {
      d = $0
      sub(/^\tDLL Name: /, "", d)
      if (toupper(d) !~ allowed) bad = bad d " "
      next
    }
    /\[Ordinal\/Name Pointer\] Table/ { in_exports = 1; next }
    in_exports && /^$/ { in_exports = 0; next }
    in_exports {
      e = $0
      sub(/^\t\[ *[0-9]*\] /, "", e)
      if (e == "Configure") has_configure = 1
      sub(/^_?DlgWndProc@16$/, "DlgWndProc", e)
      have[++have_count] = e
    }
    END { finish() }' | record
}
# Memory flags are a compiled resource's, not the linked DLL's.
dialog_of() {
  i686-w64-mingw32-windres -i "$1" -O rc 2>/dev/null | sed -n '/^101 DIALOG/,/^END/p' |
    sed -E '1s/ (MOVEABLE|PURE|DISCARDABLE)//g'
}
# A plug-in with settings (the 32-bit deliverable): its dialog procedure is exported under its decorated name, and
# its dialog 101 is the one its source declares, captions in code page 932 (the source's text converted to it and
# compiled again).
check_dialog() { # name
  local name=$1 dll=$windows/plugins/$1.vmx rc want_dialog have_dialog
  objdump_pe "$dll" | grep -q '\] _DlgWndProc@16$' && pass || fail "$name: no export _DlgWndProc@16"
  rc=$(ls "$top"/archives/"$name"/*.rc 2>/dev/null | head -n1)
  if [ -z "$rc" ]; then
    fail "$name: settings without a dialog resource in its source"
    return
  fi
  sed 's/^#pragma code_page(65001)/#pragma code_page(932)/' "$rc" | iconv -f UTF-8 -t CP932 >"$work/$name.932.rc" &&
    i686-w64-mingw32-windres -I "$(dirname "$rc")" "$work/$name.932.rc" -O res -o "$work/$name.res" ||
    { fail "$name: its dialog does not compile from code page 932"; return; }
  want_dialog=$(dialog_of "$work/$name.res")
  have_dialog=$(dialog_of "$dll")
  [ -n "$want_dialog" ] && [ "$want_dialog" = "$have_dialog" ] && pass ||
    fail "$name: dialog 101 differs from its source, or is missing"
}
# Runs a function once for each line of a file (its arguments, tab-separated), as many at once as there are jobs,
# each call's results in a file of its own; `slot` numbers the call.
in_parallel() { # label function items_file
  local i=0 running=0 line
  while IFS= read -r line; do
    (
      slot=$i
      results=$work/results/$1-$i
      IFS=$'\t' read -r -a args <<<"$line"
      "$2" "${args[@]}"
    ) &
    i=$((i + 1))
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
      wait -n
      running=$((running - 1))
    fi
  done <"$3"
  wait
}

# ---------------------------------------------------------------------------------------------------------
echo "== DLLs, imports and exports"
plugins=()
for so in "$linux"/plugins/*.vmx; do
  [ -e "$so" ] || continue
  plugins+=("$(basename "$so" .vmx)")
done
# The Linux plug-ins' own C functions, one readelf for all.
if [ ${#plugins[@]} -gt 0 ]; then
  readelf --dyn-syms -W "$linux"/plugins/*.vmx | awk '
    /^File: / { name = $2; sub(/.*\//, "", name); sub(/\.vmx$/, "", name) }
    $4 == "FUNC" && $5 == "GLOBAL" && $7 != "UND" && $8 !~ /^_Z/ { sub(/@.*/, "", $8); print name "\t" $8 }' | sort
fi >"$work/exports.linux"
check_dlls_of "$windows" 32
[ "$run" = "$windows" ] || check_dlls_of "$run" "$run_bits"
while IFS= read -r name; do check_dialog "$name"; done <"$work/configure-32"
for build in "$windows" "$run"; do
  for dll in "$build"/plugins/*.vmx; do
    [ -e "$dll" ] || continue
    [ -f "$linux/plugins/$(basename "$dll")" ] || fail "$(basename "$dll" .vmx): a DLL without a Linux plug-in"
  done
  host_imports=$(objdump_pe "$build/host/vmx.exe" | foreign_imports)
  [ -z "$host_imports" ] && pass || fail "vmx.exe: needs DLLs beyond the system's: $host_imports"
  [ "$run" != "$windows" ] || break
done

# ---------------------------------------------------------------------------------------------------------
echo "== information strings"
"$lvmx" plugins --info --plugins "$linux/plugins" >"$work/info.linux" 2>"$work/info.linux.err"
lstatus=$?
wrun plugins --info --plugins "$(winpath "$run/plugins")" >"$work/info.windows" 2>"$work/info.windows.err"
wstatus=$?
[ "$lstatus" -eq 0 ] || fail "the Linux plug-ins do not all load: $(one_line "$work/info.linux.err")"
[ "$wstatus" -eq 0 ] && pass || fail "the DLLs do not all load under wine: $(one_line "$work/info.windows.err")"
# A DLL that does not run here holds the string as its resource 1024 (UTF-16 in the string table, after a
# length that may read as a character): one strings for all of them.
held=$work/info.held
: >"$held"
if [ "$run" != "$windows" ] && [ ${#plugins[@]} -gt 0 ]; then
  for name in "${plugins[@]}"; do
    [ -f "$windows/plugins/$name.vmx" ] && printf '%s\n' "$windows/plugins/$name.vmx"
  done | xargs -r strings -el -f >"$held"
fi
printf '%s\n' "${plugins[@]}" | awk -v linux="$work/info.linux" -v windows="$work/info.windows" -v held="$held" \
    -v check_held="$([ "$run" != "$windows" ] && echo 1 || echo 0)" '
  BEGIN {
    while ((getline line < linux) > 0) { split(line, f, " "); l[f[1]] = f[2] }
    while ((getline line < windows) > 0) { sub(/\r$/, "", line); split(line, f, " "); w[f[1]] = f[2] }
    while ((getline line < held) > 0) {
      i = index(line, ": ")
      file = substr(line, 1, i - 1)
      sub(/.*\//, "", file)
      sub(/\.vmx$/, "", file)
      strings[file] = strings[file] "\n" substr(line, i + 2)
      dll[file] = 1
    }
  }
  {
    name = $0
    if (!(name in w) || w[name] == "") print "MISMATCH: " name ": the DLL answers no information string"
    else if (l[name] != w[name]) print "MISMATCH: " name ": information string \"" w[name] "\" where Linux has \"" l[name] "\""
    else print "PASS"
    if (check_held && (name in dll))
      print index(strings[name], l[name]) ? "PASS" : "MISMATCH: " name ": the 32-bit DLL\047s resources do not hold \"" l[name] "\""
  }' | record

kind_of() { awk -v n="$1" '$1 == n { split($2, f, "/"); print f[1] }' "$work/info.linux"; }

# The sample comparisons. Each command is queued for both hosts, and the queued commands run in a few `vmx batch`
# processes on each side, each loading every plug-in once (under wine a process and a plug-in load cost about a
# second, a command itself a few milliseconds; on Linux loading every plug-in costs more than most commands). An
# archive's extraction runs on Linux at once, as the members it writes plan what follows. Each comparison leaves
# a line in the round's judgements, judged once both hosts have run. An archive's shortcut texts are written by
# the DLL in the first round and read back in the second. Planning and judging start as few processes as they
# can: thousands of comparisons would spend most of their time starting them.

# queue PREFIX ARGS...: the Windows host runs ARGS with its output in PREFIX.out, PREFIX.err and PREFIX.status;
# lqueue: the Linux host does. Both are given Linux paths; the Windows queue is turned into Windows paths at once.
queue() { local IFS=$'\t'; printf '%s\n' "$*" >>"$queue_file"; }
lqueue() { local IFS=$'\t'; printf '%s\n' "$*" >>"$lqueue_file"; }
judge_later() { local IFS=$'\t'; printf '%s\n' "$*" >>"$judge_file"; }
# The outcome of a queued run (its prefix) into $outcome: "ok", "exit N ERR_CODE", or no result.
run_outcome() { # prefix
  local status
  if [ ! -f "$1.status" ]; then
    outcome="no result (the host ended inside this command: $(one_line "$1.err" 2>/dev/null | cut -c1-300))"
    return
  fi
  read_text status "$1.status"
  outcome_of "$status" "$1.err"
}

plan_identify() { # label lfile wfile dir
  lqueue "$4/identify.linux" identify "$2" --plugins "$linux/plugins"
  queue "$4/identify.windows" identify "$3" --plugins "$run/plugins"
  judge_later identify "$1" "$4"
}
judge_identify() { # label dir
  local dir=$2 ls ws lo wo
  read_text ls "$dir/identify.linux.status"
  read_text ws "$dir/identify.windows.status"
  read_text lo "$dir/identify.linux.out"
  read_text wo "$dir/identify.windows.out"
  if [ -z "$ls" ]; then
    fail "$1: identify ends the Linux host: $(one_line "$dir/identify.linux.err")"
  elif [ "$ls" = "$ws" ] && [ "$lo" = "$wo" ]; then
    pass
  else
    fail "$1: identify answers differ (Linux: $(one_line "$dir/identify.linux.out"); Windows: $(one_line \
      "$dir/identify.windows.out" 2>/dev/null) ${ws:-no result})"
  fi
}

# decode, as raw records and as PNG, with the given options: the same result, and the same bytes in every
# picture written.
plan_decode() { # label lfile wfile dir [options...]
  local label=$1 lfile=$2 wfile=$3 dir=$4 form lo wo opt
  shift 4
  mkdir -p "$dir"/decode-{raw,png}.{linux,windows}
  for form in raw png; do
    lo=$dir/decode-$form.linux
    wo=$dir/decode-$form.windows
    opt=()
    [ "$form" = raw ] && opt=(--raw)
    lqueue "$lo.run" decode "$lfile" "${opt[@]}" "$@" -o "$lo/picture.$form" --plugins "$linux/plugins"
    queue "$wo.run" decode "$wfile" "${opt[@]}" "$@" -o "$wo/picture.$form" --plugins "$run/plugins"
    judge_later decode "$label" "$lo" "$wo" "$form"
  done
}
judge_decode() { # label lo wo form
  local lr wr
  run_outcome "$2.run"
  lr=$outcome
  run_outcome "$3.run"
  wr=$outcome
  if [ ! -f "$2.run.status" ]; then
    fail "$1: decode ($4) ends the Linux host: $(one_line "$2.run.err")"
  elif [ "$lr" != "$wr" ]; then
    fail "$1: decode ($4) gives $wr on Windows, $lr on Linux"
  elif ! same_tree "$2" "$3"; then
    fail "$1: decoded $4 bytes differ: $(diff -r -q "$2" "$3" 2>&1 | head -n3 | tr '\n' ' ')"
  else
    pass
  fi
}

# extract into <out>.linux and <out>.windows with the given options: the same result and the same files with the
# same bytes (with --names-only, the same file names: shortcut texts name the archive by its path, which
# differs). A passing extraction leaves <out>.same.
plan_extract() { # label archive out [options...] [--names-only]
  local label=$1 archive=$2 out=$3 names_only=0 opt=() o
  shift 3
  for o in "$@"; do
    if [ "$o" = --names-only ]; then names_only=1; else opt+=("$o"); fi
  done
  "$lvmx" extract "$archive" "${opt[@]}" -d "$out.linux" --plugins "$linux/plugins" >/dev/null 2>"$out.linux.err"
  outcome $? "$out.linux.err" >"$out.linux.outcome"
  queue "$out.windows.run" extract "$archive" "${opt[@]}" -d "$out.windows" --plugins "$run/plugins"
  judge_later extract "$label" "$out" "$names_only"
}
judge_extract() { # label out names_only
  local out=$2 lr wr
  read_text lr "$out.linux.outcome"
  run_outcome "$out.windows.run"
  wr=$outcome
  if [ "$lr" != "$wr" ]; then
    fail "$1: extract gives $wr on Windows, $lr on Linux"
  elif [ "$3" = 1 ] && [ "$(tree_names "$out.linux")" != "$(tree_names "$out.windows")" ]; then
    fail "$1: extracted file names differ"
  elif [ "$3" = 0 ] && ! same_tree "$out.linux" "$out.windows"; then
    fail "$1: extracted members differ: $(diff -r -q "$out.linux" "$out.windows" 2>&1 | head -n3 | tr '\n' ' ')"
  else
    pass
    [ "$lr" = ok ] && touch "$out.same"
  fi
}

# First round for one sample file: identified and decoded, or extracted every way (every member as data, every
# member by name, every member as a shortcut text).
plan_sample() { # name kind file
  local name=$1 kind=$2 file=$3 base label dir members member_args=() m
  base=${file##*/}
  label="$name/$base"
  dir=$work/$name/$base
  mkdir -p "$dir"
  plan_identify "$label" "$file" "$file" "$dir"
  if [ "$kind" != ARC5 ]; then
    plan_decode "$label" "$file" "$file" "$dir" --plugin "$name"
    return
  fi
  plan_extract "$label" "$file" "$dir/all" --plugin "$name"
  mapfile -t members < <(find "$dir/all.linux" -type f -printf '%P\n' 2>/dev/null | sort)
  [ ${#members[@]} -gt 0 ] || return
  for m in "${members[@]}"; do member_args+=(--member "$m"); done
  plan_extract "$label (members by name)" "$file" "$dir/each" --plugin "$name" "${member_args[@]}"
  plan_extract "$label (shortcuts)" "$file" "$dir/shortcuts" --plugin "$name" --shortcuts --names-only
}
# Second round for an archive whose members and shortcut texts came out alike: a shortcut text written by the
# DLL reads, through every DLL, as the member itself (members no picture plug-in reads fail alike on both sides,
# which the decode comparison checks too).
plan_shortcuts() { # name file
  local dir=$work/$1/${2##*/} label="$1/${2##*/}" m mdir
  [ -f "$dir/all.same" ] && [ -f "$dir/shortcuts.same" ] || return 0
  while IFS= read -r m; do
    mdir=$dir/member/$m
    plan_identify "$label:$m (shortcut)" "$dir/all.linux/$m" "$dir/shortcuts.windows/$m" "$mdir"
    plan_decode "$label:$m (shortcut)" "$dir/all.linux/$m" "$dir/shortcuts.windows/$m" "$mdir"
  done < <(find "$dir/all.linux" -type f -printf '%P\n' | sort)
}

# The output prefix of a batch line's command, as this machine names it, into the named variable.
line_prefix() { # variable line
  local -n into=$1
  into=${2%%$'\t'*}
  into=${into#Z:}
  into=${into//\\//}
}
# The status file of a batch list's last command.
last_status() { # list
  local prefix
  line_prefix prefix "$(tail -n1 "$1")"
  printf '%s.status' "$prefix"
}
# Runs one list of queued commands in the Windows host under wine, or in the Linux host. When the host ends inside
# a command (a crash in a plug-in), that command is left without a status, which its judgement reports, and the
# rest of the list runs again; a run that wine ended for its own reasons (see wine_lost) says nothing about the
# DLLs and is retried, twice at most.
run_batch() { # windows|linux list
  local host=$1 list=$2 rest=$2 next prefix line tries=0 k=0 missing total idle=0 lost
  while [ -s "$rest" ]; do
    total=$(wc -l <"$rest")
    if [ "$host" = windows ]; then
      "$wine" "$wvmx" batch "$(winpath "$rest")" >/dev/null 2>"$list.err"
    else
      "$lvmx" batch "$rest" >/dev/null 2>"$list.err"
    fi
    next=$list.rest$k
    k=$((k + 1))
    : >"$next"
    missing=0
    lost=0
    while IFS= read -r line; do
      line_prefix prefix "$line"
      [ -f "$prefix.status" ] && continue
      missing=$((missing + 1))
      # The first command without a status is the one the host ended in, unless wine ended the run itself.
      if [ $missing = 1 ]; then
        [ "$host" = windows ] && wine_lost "$list.err" "$prefix.status" && lost=1
        if [ $lost = 0 ] || [ $tries -ge 2 ]; then
          cat "$list.err" >>"$prefix.err" 2>/dev/null
          continue
        fi
      fi
      printf '%s\n' "$line" >>"$next"
    done <"$rest"
    tries=$((tries + lost))
    # A host that ran nothing three times over would not run the rest either: they stay without a result.
    if [ "$missing" -eq "$total" ]; then idle=$((idle + 1)); else idle=0; fi
    [ "$idle" -ge 3 ] && break
    rest=$next
  done
}

# One call of a round's plan function, its commands for each host and its judgements in files of its own.
plan_queued() {
  queue_file=$round_dir/queue-$slot
  lqueue_file=$round_dir/lqueue-$slot
  judge_file=$round_dir/judge-$slot
  "$round_plan" "$@"
}
# Plans a round over the given items in parallel (each a function call's arguments, one per line of the file),
# runs its queues in as many batch processes per host as there are jobs, then judges it in parallel.
run_round() { # round plan_function items_file
  local rd=$work/round$1
  mkdir -p "$rd"
  round_dir=$rd round_plan=$2 in_parallel "round$1" plan_queued "$3"
  # Every absolute path in the Windows commands as the Windows host is given it (see winpath).
  cat "$rd"/queue-* 2>/dev/null | awk -F'\t' -v OFS='\t' '
    { for (i = 1; i <= NF; i++) if (substr($i, 1, 1) == "/") { gsub(/\//, "\\", $i); $i = "Z:" $i } print }' >"$rd/all"
  cat "$rd"/lqueue-* >"$rd/lall" 2>/dev/null
  local commands
  commands=$(wc -l <"$rd/all")
  echo "   $commands commands for the Windows host, in $jobs processes under wine"
  [ "$commands" -gt 0 ] && split -n "r/$jobs" -d -a 3 "$rd/all" "$rd/list-"
  [ -s "$rd/lall" ] && split -n "r/$jobs" -d -a 3 "$rd/lall" "$rd/llist-"
  for list in "$rd"/list-*; do
    [ -s "$list" ] && run_batch windows "$list" &
  done
  for list in "$rd"/llist-*; do
    [ -s "$list" ] && run_batch linux "$list" &
  done
  wait
  find "$rd" -maxdepth 1 -name 'judge-*' | sort >"$rd/judges"
  in_parallel "round$1-judged" judge_file "$rd/judges"
}
judge_file() { # judgements
  local kind a b c d
  while IFS=$'\t' read -r kind a b c d; do
    case $kind in
      identify) judge_identify "$a" "$b" ;;
      decode) judge_decode "$a" "$b" "$c" "$d" ;;
      extract) judge_extract "$a" "$b" "$c" ;;
    esac
  done <"$1"
}

: >"$work/samples.txt"
: >"$work/archives.txt"
samples=0
for sample_dir in "$linux"/samples/*/; do
  name=$(basename "$sample_dir")
  kind=$(kind_of "$name")
  if [ -z "$kind" ]; then
    fail "$name: samples without a Linux plug-in of that name"
    continue
  fi
  [ -f "$run/plugins/$name.vmx" ] || continue  # already reported as a missing DLL
  for file in "$sample_dir"*; do
    [ -f "$file" ] || continue
    printf '%s\t%s\t%s\n' "$name" "$kind" "$file" >>"$work/samples.txt"
    [ "$kind" = ARC5 ] && printf '%s\t%s\n' "$name" "$file" >>"$work/archives.txt"
    samples=$((samples + 1))
  done
done
echo "== samples: $samples sample files, first round (identify, decode, extract)"
run_round 1 plan_sample "$work/samples.txt"
echo "== samples: second round (every extracted member through its shortcut text)"
run_round 2 plan_shortcuts "$work/archives.txt"

# ---------------------------------------------------------------------------------------------------------
# What only Windows refuses, on inputs of the check's own: archives whose member names hold a ':' or a device name
# (<linux>/hostile/, made by the build), the cases of the walk below the output folder (links, junctions, lead
# bytes and ".." among a member's folders), and shortcut texts whose archive path is a network or namespace path or
# names a device (written here, since they name paths of this machine).
echo "== Windows-only rules"
hostile=$linux/hostile
# They are those of a system whose code page reads a byte such as 0x81 or 0xE0 as a character of its own, so that
# the separator after it splits: wine's code page 1252 under the locale C.UTF-8, which also names this machine's
# files in UTF-8. The shell reads the bytes of these names as bytes.
export LC_ALL=C
wine_locale=C.UTF-8
# The name this machine's file system gives a name of code page 1252 under wine (0x81 is U+0081, as in Latin-1).
unix_name() { printf '%s' "$1" | iconv -f ISO-8859-1 -t UTF-8; }
# Runs one command in the Windows host with its arguments as the very bytes given (wine hands a program its command
# line through the locale's encoding, while a batch list is read as bytes): output in PREFIX.out and PREFIX.err,
# the outcome into $outcome. A lost connection to the wine server is retried, twice at most.
wrun_bytes() { # prefix args...
  local prefix=$1 attempt
  shift
  (IFS=$'\t'; printf '%s\t%s\n' "$(winpath "$prefix")" "$*") >"$prefix.list"
  for attempt in 1 2 3; do
    rm -f "$prefix.status"
    LC_ALL=$wine_locale "$wine" "$wvmx" batch "$(winpath "$prefix.list")" >/dev/null 2>"$prefix.list.err"
    wine_lost "$prefix.list.err" "$prefix.status" || break
  done
  [ -f "$prefix.status" ] || cat "$prefix.list.err" >>"$prefix.err" 2>/dev/null
  run_outcome "$prefix"
}
# Every file below a directory holding the given text, relative to it.
files_holding() { # dir text
  local f held
  while IFS= read -r f; do
    read_text held "$1/$f"
    [ "$held" = "$2" ] && printf '%s ' "$f"
  done < <(find "$1" -type f -printf '%P\n' 2>/dev/null | sort)
}
if [ ! -f "$hostile/members.txt" ]; then
  fail "$hostile/members.txt is missing; build the hostile_files target"
else
  mkdir -p "$work/hostile"
  # The member fails with ERR_WRITE and nothing is written for it; the member before it stays. A folder named in
  # the list is made first in the output folder, so that a device behind it would be reached.
  while IFS=$'\t' read -r file plugin name folder; do
    out=$work/hostile/$file
    folder=$(unix_name "$folder")
    expected=$(printf '%s\n' "$folder" ONE.TXT | sed '/^$/d' | sort | tr '\n' ' ')
    mkdir -p "$out.all/$folder" "$out.one/$folder"
    wrun_bytes "$out.all" extract "$(winpath "$hostile/$file")" --plugin "$plugin" -d "$(winpath "$out.all")" \
      --plugins "$(winpath "$run/plugins")"
    written=$(tree_names "$out.all" | sed '/^$/d' | tr '\n' ' ')
    if [ "$outcome" != "exit 1 ERR_WRITE" ] || [ "$written" != "$expected" ] ||
       [ "$(cat "$out.all/ONE.TXT" 2>/dev/null)" != "first member" ]; then
      fail "member \"$name\" ($plugin): extract gives $outcome and leaves ${written:-nothing }where ERR_WRITE" \
        "after ONE.TXT was expected"
    else
      pass
    fi
    wrun_bytes "$out.one" extract "$(winpath "$hostile/$file")" --plugin "$plugin" --member "$name" \
      -d "$(winpath "$out.one")" --plugins "$(winpath "$run/plugins")"
    written=$(tree_names "$out.one" | sed '/^$/d' | tr '\n' ' ')
    if [ "$outcome" != "exit 1 ERR_WRITE" ] || [ "$written" != "${folder:+$folder }" ]; then
      fail "member \"$name\" ($plugin) by name: extract gives $outcome and leaves ${written:-nothing }where" \
        "ERR_WRITE alone was expected"
    else
      pass
    fi
  done <"$hostile/members.txt"

  # The walk below the output folder: the cases of tests/support/member_walk_cases.cpp, which the archive tests run
  # on Linux, each through a file member (kogadopak-arc) and the directory members (egodat-arc, sognadat-arc,
  # typesdat2-arc), extracted whole and by name, as <linux>/hostile/walk.txt lists them with Windows' answers. Each
  # run has a box of its own: the output folder, where the case places folders, files and links first (wine shows a
  # link to a folder as a reparse point, so it stands for a junction, and a link to a file as an ordinary file),
  # and a folder and a file elsewhere that the links lead to. The run gives the case's result and leaves exactly the
  # case's entries in the output folder; the folder elsewhere stays empty and the file elsewhere keeps its bytes.
  # The runs are the commands of one batch, made again from the start when wine loses its server. Some hundred runs
  # are set up and judged with as few processes as can be: on a loaded machine each costs tens of milliseconds.
  walk=$work/hostile/walk
  # A Linux path as the Windows host is given it, into the named variable.
  winpath_into() { local -n into=$1; local p="Z:$2"; into=${p//\//\\}; }
  # Boxes numbered from 1, each with its batch command; <walk>/runs.txt has a line for each (the number, whole or
  # by name, the case, the plug-in, the member, the result) and <walk>/expected.txt one for every entry expected in
  # the boxes ("<number>/<path>=<what>"). walk.txt is read twice at once: as it is, for the member's name handed to
  # the host, and with its names as this machine's file system shows them.
  walk_prepare() {
    local what file plugin member standing result entries places expected how n=0 box item at entry
    local archive out plugins prefix
    local boxes=() placed=()
    rm -rf "$walk"
    mkdir -p "$walk"
    winpath_into plugins "$run/plugins"
    while IFS=$'\t' read -r what file plugin member standing result entries &&
          IFS=$'\t' read -r -u 3 _ _ _ _ places _ expected; do
      winpath_into archive "$hostile/$file"
      for how in whole "by name"; do
        n=$((n + 1))
        box=$walk/$n
        boxes+=("$box/out" "$box/elsewhere")
        for item in $places; do
          [ "$item" != - ] && placed+=("${item%%:*}" "$box" "$box/out/${item#*:}")
        done
        winpath_into out "$box/out"
        winpath_into prefix "$walk/$n.run"
        if [ "$how" = whole ]; then
          printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$prefix" extract "$archive" --plugin "$plugin" -d "$out" \
            --plugins "$plugins"
        else
          printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$prefix" extract "$archive" --plugin "$plugin" \
            --member "$member" -d "$out" --plugins "$plugins"
        fi >>"$walk/runs.list"
        printf '%s\n' "$n/elsewhere=folder" "$n/out=folder" "$n/precious.txt=kept" >>"$walk/expected.txt"
        for entry in $expected; do
          [ "$how" = whole ] || [ "$entry" != ONE.TXT=first ] && printf '%s\n' "$n/out/$entry"
        done >>"$walk/expected.txt"
        printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$n" "$how" "$what" "$plugin" "$member" "$result" >>"$walk/runs.txt"
      done
    done <"$hostile/walk.txt" 3< <(unix_name "$(<"$hostile/walk.txt")"$'\n')
    mkdir -p "${boxes[@]}"
    for box in "${boxes[@]}"; do
      [[ $box == */out ]] && printf 'keep me' >"${box%/out}/precious.txt"
    done
    for ((item = 0; item < ${#placed[@]}; item += 3)); do
      box=${placed[item + 1]}
      at=${placed[item + 2]}
      case ${placed[item]} in
        folder) mkdir "$at" ;;
        file) printf 'old contents' >"$at" ;;
        folder-link) ln -s "$box/elsewhere" "$at" ;;
        file-link) ln -s "$box/precious.txt" "$at" ;;
        hard-link) ln "$box/precious.txt" "$at" ;;
      esac
    done
  }
  for attempt in 1 2 3; do
    walk_prepare
    LC_ALL=$wine_locale "$wine" "$wvmx" batch "$(winpath "$walk/runs.list")" >/dev/null 2>"$walk.err"
    wine_lost "$walk.err" "$(last_status "$walk/runs.list")" || break
  done
  # Every entry of every box, as expected and as left, in the order of their paths: folder, link, or the case's
  # word for a file's text.
  declare -A walk_wanted=() walk_left=()
  while IFS='=' read -r entry what; do
    walk_wanted[${entry%%/*}]+="${entry#*/}=$what "
  done < <(sort -t= -k1,1 "$walk/expected.txt")
  while IFS=$'\t' read -r entry what; do
    case $what in
      d) what=folder ;;
      l) what=link ;;
      *)
        read_text what "$walk/$entry"
        case $what in
          "first member") what=first ;;
          "second member") what=second ;;
          "old contents") what=old ;;
          "keep me") what=kept ;;
          *) what=other ;;
        esac
        ;;
    esac
    walk_left[${entry%%/*}]+="${entry#*/}=$what "
  done < <(find "$walk" -mindepth 2 -printf '%P\t%y\n' | sort -t$'\t' -k1,1)
  while IFS=$'\t' read -r n how what plugin member result; do
    run_outcome "$walk/$n.run"
    [ "$outcome" = ok ] && given=ERR_OK || given=${outcome##* }
    if [ "$given" != "$result" ] || [ "${walk_left[$n]-}" != "${walk_wanted[$n]-}" ]; then
      fail "walk below the output folder, $what: $plugin extracting \"$member\" ($how) gives $outcome and leaves" \
        "${walk_left[$n]-nothing }where $result and ${walk_wanted[$n]-nothing }were expected"
    else
      pass
    fi
  done <"$walk/runs.txt"

  # Existing files are replaced through an output folder that is itself a link, also when their names differ in
  # case from the members'.
  links=$work/hostile/links
  mkdir -p "$links/real/sub"
  printf 'old' >"$links/real/one.txt"
  printf 'old' >"$links/real/sub/TWO.TXT"
  ln -s real "$links/chosen"
  wrun_bytes "$links/chosen.run" extract "$(winpath "$hostile/plain.dat")" --plugin egodat-arc \
    -d "$(winpath "$links/chosen")" --plugins "$(winpath "$run/plugins")"
  replaced="$(files_holding "$links/real" "first member")$(files_holding "$links/real" "second member")"
  if [ "$outcome" != ok ] || [ "$replaced" != "one.txt sub/TWO.TXT " ] ||
     [ "$(tree_names "$links/real" | sed '/^$/d' | tr '\n' ' ')" != "one.txt sub sub/TWO.TXT " ]; then
    fail "existing files through an output folder that is a link: extract gives $outcome and leaves" \
      "${replaced:-nothing }with the members' bytes; both replaced in place were expected"
  else
    pass
  fi

  # A shortcut text is read as the text it is when its archive path is a network or namespace path or names a
  # device: no plug-in reads it, on either target, and wine's file trace shows the path never opened. Where wine
  # would find a file (a share is a folder of the prefix's dosdevices/unc; \\?\ and \\.\ reach local paths) a
  # picture is waiting, so a text that was followed would show; the last text, naming the picture plainly, is
  # followed, which shows that the trace sees an open. A device behind a byte that code page 932 pairs with the
  # separator after it, or with a superscript port number, is Windows' alone: Linux follows such a path (the layer
  # reads the byte and the separator as one character), so the Windows answer is compared with its answer for a
  # text that names no picture at all.
  picture=$(find "$linux/samples/bbm-pic" -type f 2>/dev/null | sort | head -n1)
  places=$work/never-opened
  if [ -z "$picture" ]; then
    fail "no bbm-pic sample to wait behind the shortcut texts"
  else
    share=$WINEPREFIX/dosdevices/unc/192.0.2.1/never-opened
    mkdir -p "$places/LPT1" "$share"
    for copy in "$places/picture.bmp" "$places/LPT1/picture.bmp" "$share/picture.bmp"; do cp "$picture" "$copy"; done
    size=$(stat -c %s "$picture")
    local_places=$(winpath "$places")
    targets=('\\192.0.2.1\never-opened\picture.bmp' '//192.0.2.1/never-opened/picture.bmp'
             '\\?\UNC\192.0.2.1\never-opened\picture.bmp' '\??\UNC\192.0.2.1\never-opened\picture.bmp'
             "\\\\?\\$local_places\\picture.bmp" "\\\\.\\$local_places\\picture.bmp" '\\.\pipe\never-opened'
             "$local_places\\nul.bmp" "$local_places\\COM1:" "$local_places\\aux:1.txt" "$local_places\\CON :x"
             "$local_places\\LPT1\\picture.bmp" "$local_places"$'\\\x81\\COM1' "$local_places"$'\\\xE0/nul.bmp'
             "$local_places"$'\\COM\xB9' "$local_places"$'\\LPT\xB2.bmp' "$local_places\\picture.bmp")
    windows_only=" $((${#targets[@]} - 5)) $((${#targets[@]} - 4)) $((${#targets[@]} - 3)) $((${#targets[@]} - 2)) "
    last=$((${#targets[@]} - 1))
    plain=$work/hostile/no-picture.bmp
    printf 'Vexilmora Archive Shortcut 2\n' >"$plain"
    LC_ALL=$wine_locale wrun identify "$(winpath "$plain")" --plugins "$(winpath "$run/plugins")" \
      >"$plain.windows" 2>/dev/null
    plain_status=$?
    for k in "${!targets[@]}"; do
      target=${targets[$k]}
      text=$work/hostile/shortcut-$k.bmp
      printf 'Vexilmora Archive Shortcut 2\n%s\n0\n%s\ntag\n' "$target" "$size" >"$text"
      WINEDEBUG=trace+file LC_ALL=$wine_locale wrun identify "$(winpath "$text")" \
        --plugins "$(winpath "$run/plugins")" >"$text.windows" 2>"$text.trace"
      ws=$?
      if [[ $windows_only == *" $k "* ]]; then
        cp "$plain.windows" "$text.linux"
        ls=$plain_status
      else
        "$lvmx" identify "$text" --plugins "$linux/plugins" >"$text.linux" 2>/dev/null
        ls=$?
      fi
      opened=$(grep -c 'never-opened' "$text.trace")
      if [ "$k" -eq "$last" ]; then
        if [ "$ws" -ne 0 ] || [ "$opened" -eq 0 ]; then
          fail "a shortcut text naming $target plainly is not followed, or wine's trace does not show it"
        else
          pass
        fi
      elif [ "$opened" -ne 0 ]; then
        fail "a shortcut text naming $target: wine opened that path"
      elif [ "$ws" -eq 0 ]; then
        fail "a shortcut text naming $target is read as $(one_line "$text.windows")"
      elif [ "$ls" -ne "$ws" ] || ! cmp -s "$text.linux" "$text.windows"; then
        fail "a shortcut text naming $target: Linux (or, for a Windows-only rule, a text naming no picture) answers" \
          "$(one_line "$text.linux") (exit $ls), Windows exit $ws"
      else
        pass
      fi
    done
  fi
fi

# ---------------------------------------------------------------------------------------------------------
# The host reads the paths it is given by the system's code page, as the plug-ins do. Under code page 1252 (wine's
# default, under the locale C.UTF-8) 0xE9 is "é", a letter of its own, and a '\' after it separates; under code page
# 932 (the locale ja_JP.UTF-8) 0x95 0x5C is one character, "表", whose second byte separates nothing. In each, a
# picture decoded without -o from a folder so named lands in the working folder, and an extraction into such a folder
# and one below it (-d NAME\sub) makes both: the same files with the same bytes as through a folder of ASCII name.
echo "== paths in the system's code page"
picture=$(find "$linux/samples/bbm-pic" -type f 2>/dev/null | sort | head -n1)
archive=$(find "$linux/samples/war-arc" -type f 2>/dev/null | sort | head -n1)
if [ -z "$picture" ] || [ -z "$archive" ]; then
  fail "no bbm-pic or war-arc sample for the paths in the system's code page"
elif ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8'; then
  fail "the locale ja_JP.UTF-8 is missing (cmake/setup-debian-windows.sh --wine makes it)"
else
  shown=${picture##*/}
  declare -A decoded=() extracted=()
  # The locale wine runs in, the code page it gives (as iconv names it), a folder's name in it, and its twin.
  while read -r locale code_page escaped twin; do
    box=$work/code-pages/$twin
    named=$(printf '%b' "$escaped")
    unix=$(printf '%s' "$named" | iconv -f "$code_page" -t UTF-8)
    mkdir -p "$box/$unix" "$box/$twin" "$box/decode.named" "$box/decode.twin" "$box/extract.named" \
      "$box/extract.twin"
    cp "$picture" "$box/$unix/"
    cp "$picture" "$box/$twin/"
    wine_locale=$locale
    for kind in named twin; do
      [ "$kind" = named ] && folder=$named || folder=$twin
      pushd "$box/decode.$kind" >/dev/null
      wrun_bytes "$box/decode.$kind.run" decode "..\\$folder\\$shown" --plugins "$(winpath "$run/plugins")"
      popd >/dev/null
      decoded[$kind]=$outcome
      pushd "$box/extract.$kind" >/dev/null
      wrun_bytes "$box/extract.$kind.run" extract "$(winpath "$archive")" -d "$folder\\sub" \
        --plugins "$(winpath "$run/plugins")"
      popd >/dev/null
      extracted[$kind]=$outcome
    done
    wine_locale=C.UTF-8
    left=$(tree_names "$box/decode.named" | sed '/^$/d' | tr '\n' ' ')
    if [ "${decoded[named]}" != ok ] || [ "${decoded[twin]}" != ok ] || [ "$left" != "$shown.png " ] ||
       [ "$(tree_names "$box/$unix" | sed '/^$/d')" != "$shown" ] ||
       ! cmp -s "$box/decode.named/$shown.png" "$box/decode.twin/$shown.png"; then
      fail "$code_page: decode without -o from the folder $unix gives ${decoded[named]} (from $twin:" \
        "${decoded[twin]}) and leaves ${left:-nothing }in the working folder, where $shown.png alone was expected"
    else
      pass
    fi
    if [ "${extracted[named]}" != ok ] || [ "${extracted[twin]}" != ok ] ||
       [ "$(ls -A "$box/extract.named")" != "$unix" ] || [ -z "$(ls -A "$box/extract.twin/$twin/sub")" ] ||
       ! same_tree "$box/extract.named/$unix" "$box/extract.twin/$twin"; then
      left=$(tree_names "$box/extract.named" | sed '/^$/d' | tr '\n' ' ')
      fail "$code_page: extract -d $unix\\sub gives ${extracted[named]} (-d $twin\\sub: ${extracted[twin]}) and" \
        "leaves ${left:-nothing }where the members were expected in $unix/sub, as in $twin/sub"
    else
      pass
    fi
  done <<'ROWS'
C.UTF-8 CP1252 Caf\xE9 Cafe
C.UTF-8 CP1252 Jos\xE9 Jose
ja_JP.UTF-8 CP932 \x95\x5C Hyo
ROWS
fi

# ---------------------------------------------------------------------------------------------------------
# Archives past 2 GiB (<linux>/hostile/far.pak, and edge.pak, a file of exactly 4 GiB - 1 bytes, made sparse): the
# directory and the one member lie past the mark. The DLL writes the member with the Linux plug-in's bytes, and the
# shortcut text it writes for it reads, through the bitmap DLL, as the same picture as the member does on Linux.
echo "== archives past 2 GiB"
for big in far edge; do
  far=$work/$big
  if [ ! -f "$hostile/$big.pak" ]; then
    echo "   left out: this file system cannot make sparse files"
    break
  fi
  mkdir -p "$far"
  "$lvmx" extract "$hostile/$big.pak" --plugin kogadopak-arc -d "$far/linux" --plugins "$linux/plugins" \
    >/dev/null 2>"$far/linux.err"
  linux_outcome=$(outcome $? "$far/linux.err")
  wrun_bytes "$far/data" extract "$(winpath "$hostile/$big.pak")" --plugin kogadopak-arc \
    -d "$(winpath "$far/windows")" --plugins "$(winpath "$run/plugins")"
  if [ "$linux_outcome" != ok ] || [ "$outcome" != ok ] || [ ! -f "$far/linux/FAR.BMP" ] ||
     ! same_tree "$far/linux" "$far/windows"; then
    fail "$big.pak: extract gives $outcome on Windows, $linux_outcome on Linux, or other bytes"
  else
    pass
  fi
  wrun_bytes "$far/links" extract "$(winpath "$hostile/$big.pak")" --plugin kogadopak-arc --shortcuts \
    -d "$(winpath "$far/shortcuts")" --plugins "$(winpath "$run/plugins")"
  "$lvmx" decode "$far/linux/FAR.BMP" --raw --plugin bbm-pic -o "$far/picture.linux" --plugins "$linux/plugins" \
    >/dev/null 2>&1
  wrun_bytes "$far/decode" decode "$(winpath "$far/shortcuts/FAR.BMP")" --raw --plugin bbm-pic \
    -o "$(winpath "$far/picture.windows")" --plugins "$(winpath "$run/plugins")"
  if [ "$outcome" != ok ] || [ ! -f "$far/picture.linux" ] || ! cmp -s "$far/picture.linux" "$far/picture.windows"
  then
    fail "$big.pak: its member's shortcut text reads on Windows ($outcome) as another picture"
  else
    pass
  fi
done

# ---------------------------------------------------------------------------------------------------------
# Archives read through the shortcut text of a packed member (<linux>/hostile/nested.pak): each reaches its plug-in
# as the block the HyPack plug-in unpacked, which no file position names, so with shortcuts asked for its members
# are written as they are. Each host extracts the outer archive with shortcuts, then each inner archive through its
# text, with shortcuts; the DLL writes the bytes the Linux plug-in writes, and those are the members themselves.
echo "== archives in packed members"
nested=$work/nested
if [ ! -f "$hostile/nested.txt" ]; then
  fail "$hostile/nested.txt is missing; build the hostile_files target"
else
  mkdir -p "$nested"
  "$lvmx" extract "$hostile/nested.pak" --plugin kogadopak-arc --shortcuts -d "$nested/outer.linux" \
    --plugins "$linux/plugins" >/dev/null 2>&1
  # One batch, in order: the outer texts first, then each inner archive through its text.
  batch_line() { local IFS=$'\t'; printf '%s\n' "$*"; }
  batch_line "$(winpath "$nested/outer")" extract "$(winpath "$hostile/nested.pak")" --plugin kogadopak-arc \
    --shortcuts -d "$(winpath "$nested/outer.windows")" --plugins "$(winpath "$run/plugins")" >"$nested/runs.list"
  while IFS=$'\t' read -r member plugin; do
    for how in data shortcuts; do
      opt=()
      [ "$how" = shortcuts ] && opt=(--shortcuts)
      "$lvmx" extract "$nested/outer.linux/$member" --plugin "$plugin" "${opt[@]}" -d "$nested/$member.$how.linux" \
        --plugins "$linux/plugins" >/dev/null 2>"$nested/$member.$how.linux.err"
      outcome $? "$nested/$member.$how.linux.err" >"$nested/$member.$how.linux.outcome"
    done
    batch_line "$(winpath "$nested/$member.run")" extract "$(winpath "$nested/outer.windows/$member")" \
      --plugin "$plugin" --shortcuts -d "$(winpath "$nested/$member.shortcuts.windows")" \
      --plugins "$(winpath "$run/plugins")" >>"$nested/runs.list"
  done <"$hostile/nested.txt"
  for attempt in 1 2 3; do
    "$wine" "$wvmx" batch "$(winpath "$nested/runs.list")" >/dev/null 2>"$nested/runs.err"
    wine_lost "$nested/runs.err" "$(last_status "$nested/runs.list")" || break
  done
  while IFS=$'\t' read -r member plugin; do
    run_outcome "$nested/$member.run"
    read_text data_outcome "$nested/$member.data.linux.outcome"
    read_text linux_outcome "$nested/$member.shortcuts.linux.outcome"
    if [ "$outcome" != ok ] || [ "$linux_outcome" != ok ] || [ "$data_outcome" != ok ] ||
       [ -z "$(tree_names "$nested/$member.data.linux")" ] ||
       ! same_tree "$nested/$member.shortcuts.windows" "$nested/$member.shortcuts.linux" ||
       ! same_tree "$nested/$member.shortcuts.windows" "$nested/$member.data.linux"; then
      fail "$member ($plugin) in a packed member: extract with shortcuts gives $outcome on Windows, $linux_outcome" \
        "on Linux, or files other than its members"
    else
      pass
    fi
  done <"$hostile/nested.txt"
fi

# ---------------------------------------------------------------------------------------------------------
checks=$(cat "$work"/results/* | wc -l)
mapfile -t failures < <(sed -n 's/^MISMATCH: //p' "$work"/results/*)
echo
echo "== Windows DLL check: ${#plugins[@]} plug-ins, $samples sample files, $checks comparisons," \
  "${#failures[@]} mismatches"
if [ ${#failures[@]} -gt 0 ]; then
  printf '  %s\n' "${failures[@]}"
  exit 1
fi
echo "every DLL matches the Linux build"
