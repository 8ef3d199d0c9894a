#!/usr/bin/env bash
# Checks the Windows DLLs against the Linux build under wine: their imports and exports, their information
# strings, every sample file decoded, identified and extracted through them, byte for byte, and the rules only
# Windows has (member names with a ':' or a device name, shortcut texts naming network paths or devices).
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
objdump_pe() { x86_64-w64-mingw32-objdump -p "$1"; }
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
fail() {
  echo "MISMATCH: $1" >>"$results"
  echo "MISMATCH: $1"
}

# A Linux path as the Windows host is given it: drive Z: is the root, with backslashes as a viewer passes them.
winpath() { local p="Z:$1"; printf '%s' "${p//\//\\}"; }
# The Windows program writes CRLF line ends. Wine's client and server can lose their connection on a loaded
# machine ("wine client error"); such a run says nothing about the DLLs, so it is repeated, twice at most.
wrun() {
  local out err status attempt
  out=$(mktemp)
  err=$(mktemp)
  for attempt in 1 2 3; do
    status=0
    "$wine" "$wvmx" "$@" >"$out" 2>"$err" || status=$?
    grep -q 'wine client error' "$err" || break
  done
  tr -d '\r' <"$out"
  cat "$err" >&2
  rm -f "$out" "$err"
  return "$status"
}
# The result code a failed command names, or "exit N".
outcome() { # status stderr-file
  if [ "$1" -eq 0 ]; then echo ok; return; fi
  local code
  code=$(grep -o 'ERR_[A-Z0-9_]*' "$2" | head -n1)
  echo "exit $1 ${code:-}"
}
# Two directories with the same files holding the same bytes.
same_tree() { diff -r -q "$1" "$2" >/dev/null 2>&1; }
# Every path below a directory, relative to it.
tree_names() { find "$1" -printf '%P\n' 2>/dev/null | sort; }
# A file's text on one line, for a message.
one_line() { tr -d '\r' <"$1" | tr -s ' \n' ' '; }
# The DLLs a PE file imports beyond the system's own.
foreign_imports() { sed -n 's/^\tDLL Name: //p' | grep -viE "$allowed_dlls" | tr '\n' ' '; }
# A DLL of the given width (32 or 64) that imports only system DLLs and exports what the Linux plug-in does.
check_dll() { # name dll bits so
  local name=$1 dll=$2 bits=$3 so=$4 dump magic bad_imports want have
  dump=$(objdump_pe "$dll")
  magic='(PE32)'
  [ "$bits" = 64 ] && magic='(PE32+)'
  if grep -qF "$magic" <<<"$(grep '^Magic' <<<"$dump")" && grep -q $'^\tDLL$' <<<"$dump"; then
    pass
  else
    fail "$name: not a $bits-bit Windows DLL"
  fi
  bad_imports=$(foreign_imports <<<"$dump")
  [ -z "$bad_imports" ] && pass || fail "$name: needs DLLs beyond the system's: $bad_imports"
  # The plug-in's own C functions; the window procedure is the one whose Windows name keeps its decoration,
  # with or without the leading "_" that another compiler's export gives it.
  want=$(nm -D --defined-only "$so" | awk '$2 == "T" && $3 !~ /^_Z/ { print $3 }' | sort)
  have=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | sed -n 's/^\t\[ *[0-9]*\] //p' |
         sed -E 's/^_?DlgWndProc@16$/DlgWndProc/' | sort)
  [ "$want" = "$have" ] && pass ||
    fail "$name: exports $(tr '\n' ' ' <<<"$have")where Linux exports $(tr '\n' ' ' <<<"$want")"
}

# ---------------------------------------------------------------------------------------------------------
echo "== DLLs, imports and exports"
plugins=()
for so in "$linux"/plugins/*.vmx; do
  [ -e "$so" ] || continue
  name=$(basename "$so" .vmx)
  plugins+=("$name")
  for build in "$windows" "$run"; do
    dll=$build/plugins/$name.vmx
    bits=32
    [ "$build" = "$run" ] && bits=$run_bits
    if [ ! -f "$dll" ]; then
      fail "$name: no DLL at $dll"
    else
      check_dll "$name" "$dll" "$bits" "$so"
    fi
    [ "$run" != "$windows" ] || break
  done
done
for build in "$windows" "$run"; do
  for dll in "$build"/plugins/*.vmx; do
    [ -e "$dll" ] || continue
    [ -f "$linux/plugins/$(basename "$dll")" ] || fail "$(basename "$dll" .vmx): a DLL without a Linux plug-in"
  done
  host_imports=$(objdump_pe "$build/host/vmx.exe" | foreign_imports)
  [ -z "$host_imports" ] && pass || fail "vmx.exe: needs DLLs beyond the system's: $host_imports"
  [ "$run" != "$windows" ] || break
done
# A plug-in with settings (the 32-bit deliverable): its dialog procedure is exported under its decorated name, and
# its dialog 101 is the one its source declares, captions in code page 932 (the source's text converted to it and
# compiled again).
for name in "${plugins[@]}"; do
  dll=$windows/plugins/$name.vmx
  [ -f "$dll" ] || continue
  exports=$(objdump_pe "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p')
  grep -q '\] Configure$' <<<"$exports" || continue
  grep -q '\] _DlgWndProc@16$' <<<"$exports" && pass || fail "$name: no export _DlgWndProc@16"
  rc=$(ls "$top"/archives/"$name"/*.rc 2>/dev/null | head -n1)
  if [ -z "$rc" ]; then
    fail "$name: settings without a dialog resource in its source"
    continue
  fi
  # Memory flags are a compiled resource's, not the linked DLL's.
  dialog_of() {
    i686-w64-mingw32-windres -i "$1" -O rc 2>/dev/null | sed -n '/^101 DIALOG/,/^END/p' |
      sed -E '1s/ (MOVEABLE|PURE|DISCARDABLE)//g'
  }
  sed 's/^#pragma code_page(65001)/#pragma code_page(932)/' "$rc" | iconv -f UTF-8 -t CP932 >"$work/$name.932.rc" &&
    i686-w64-mingw32-windres -I "$(dirname "$rc")" "$work/$name.932.rc" -O res -o "$work/$name.res" ||
    { fail "$name: its dialog does not compile from code page 932"; continue; }
  want=$(dialog_of "$work/$name.res")
  have=$(dialog_of "$dll")
  [ -n "$want" ] && [ "$want" = "$have" ] && pass || fail "$name: dialog 101 differs from its source, or is missing"
done

# ---------------------------------------------------------------------------------------------------------
echo "== information strings"
"$lvmx" plugins --info --plugins "$linux/plugins" >"$work/info.linux" 2>"$work/info.linux.err"
lstatus=$?
wrun plugins --info --plugins "$(winpath "$run/plugins")" >"$work/info.windows" 2>"$work/info.windows.err"
wstatus=$?
[ "$lstatus" -eq 0 ] || fail "the Linux plug-ins do not all load: $(one_line "$work/info.linux.err")"
[ "$wstatus" -eq 0 ] && pass || fail "the DLLs do not all load under wine: $(one_line "$work/info.windows.err")"
for name in "${plugins[@]}"; do
  l=$(awk -v n="$name" '$1 == n { print $2 }' "$work/info.linux")
  w=$(awk -v n="$name" '$1 == n { print $2 }' "$work/info.windows")
  if [ -z "$w" ]; then
    fail "$name: the DLL answers no information string"
  elif [ "$l" != "$w" ]; then
    fail "$name: information string \"$w\" where Linux has \"$l\""
  else
    pass
  fi
  # A DLL that does not run here holds the string as its resource 1024 (UTF-16 in the string table, after a
  # length that may read as a character).
  if [ "$run" != "$windows" ] && [ -f "$windows/plugins/$name.vmx" ]; then
    grep -qF -- "$l" <<<"$(strings -el "$windows/plugins/$name.vmx")" && pass ||
      fail "$name: the 32-bit DLL's resources do not hold \"$l\""
  fi
done

kind_of() { awk -v n="$1" '$1 == n { split($2, f, "/"); print f[1] }' "$work/info.linux"; }

# The sample comparisons. The Linux host runs each command at once; the same command for the Windows host is
# queued, and the queued commands run in a few `vmx batch` processes under wine, each loading every DLL once
# (under wine a process and a plug-in load cost about a second, a command itself a few milliseconds). Each
# comparison leaves a line in the round's judgements, judged once its Windows command has run. An archive's
# shortcut texts are written by the DLL in the first round and read back in the second.

# queue PREFIX ARGS...: the Windows host runs ARGS with its output in PREFIX.out, PREFIX.err and PREFIX.status.
queue() {
  local prefix=$1 IFS=$'\t'
  shift
  printf '%s\t%s\n' "$(winpath "$prefix")" "$*" >>"$queue_file"
}
judge_later() { local IFS=$'\t'; printf '%s\n' "$*" >>"$judge_file"; }
# The outcome of a Linux run (status and stderr file) or of a queued Windows run (its prefix).
outcome_of_run() { # prefix
  [ -f "$1.status" ] || { echo "no result (the Windows host ended inside this command)"; return; }
  outcome "$(tr -d '\r\n' <"$1.status")" "$1.err"
}

plan_identify() { # label lfile wfile dir
  "$lvmx" identify "$2" --plugins "$linux/plugins" >"$4/identify.linux" 2>/dev/null
  echo $? >"$4/identify.linux.status"
  queue "$4/identify.windows" identify "$(winpath "$3")" --plugins "$(winpath "$run/plugins")"
  judge_later identify "$1" "$4"
}
judge_identify() { # label dir
  local dir=$2 ls ws
  ls=$(cat "$dir/identify.linux.status")
  ws=$(tr -d '\r\n' <"$dir/identify.windows.status" 2>/dev/null)
  if [ "$ls" = "$ws" ] && cmp -s "$dir/identify.linux" <(tr -d '\r' <"$dir/identify.windows.out"); then
    pass
  else
    fail "$1: identify answers differ (Linux: $(one_line "$dir/identify.linux"); Windows: $(one_line \
      "$dir/identify.windows.out" 2>/dev/null) ${ws:-no result})"
  fi
}

# decode, as raw records and as PNG, with the given options: the same result, and the same bytes in every
# picture written.
plan_decode() { # label lfile wfile dir [options...]
  local label=$1 lfile=$2 wfile=$3 dir=$4 form lo wo opt
  shift 4
  for form in raw png; do
    lo=$dir/decode-$form.linux
    wo=$dir/decode-$form.windows
    opt=()
    [ "$form" = raw ] && opt=(--raw)
    mkdir -p "$lo" "$wo"
    "$lvmx" decode "$lfile" "${opt[@]}" "$@" -o "$lo/picture.$form" --plugins "$linux/plugins" >/dev/null 2>"$lo.err"
    outcome $? "$lo.err" >"$lo.outcome"
    queue "$wo.run" decode "$(winpath "$wfile")" "${opt[@]}" "$@" -o "$(winpath "$wo/picture.$form")" \
      --plugins "$(winpath "$run/plugins")"
    judge_later decode "$label" "$lo" "$wo" "$form"
  done
}
judge_decode() { # label lo wo form
  local lr wr
  lr=$(cat "$2.outcome")
  wr=$(outcome_of_run "$3.run")
  if [ "$lr" != "$wr" ]; then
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
  queue "$out.windows.run" extract "$(winpath "$archive")" "${opt[@]}" -d "$(winpath "$out.windows")" \
    --plugins "$(winpath "$run/plugins")"
  judge_later extract "$label" "$out" "$names_only"
}
judge_extract() { # label out names_only
  local out=$2 lr wr
  lr=$(cat "$out.linux.outcome")
  wr=$(outcome_of_run "$out.windows.run")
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
  base=$(basename "$file")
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
  local dir=$work/$1/$(basename "$2") label="$1/$(basename "$2")" m mdir
  [ -f "$dir/all.same" ] && [ -f "$dir/shortcuts.same" ] || return 0
  while IFS= read -r m; do
    mdir=$dir/member/$m
    mkdir -p "$mdir"
    plan_identify "$label:$m (shortcut)" "$dir/all.linux/$m" "$dir/shortcuts.windows/$m" "$mdir"
    plan_decode "$label:$m (shortcut)" "$dir/all.linux/$m" "$dir/shortcuts.windows/$m" "$mdir"
  done < <(find "$dir/all.linux" -type f -printf '%P\n' | sort)
}

# Runs one list of queued commands under wine. When the host ends inside a command (a crash in a DLL), that
# command is left without a status, which its judgement reports, and the rest of the list runs again; a lost
# connection to the wine server says nothing about the DLLs and is retried, twice at most.
run_batch() { # list
  local list=$1 rest=$1 next prefix line tries=0 k=0 missing total idle=0
  while [ -s "$rest" ]; do
    total=$(wc -l <"$rest")
    "$wine" "$wvmx" batch "$(winpath "$rest")" >/dev/null 2>"$list.err"
    next=$list.rest$k
    k=$((k + 1))
    : >"$next"
    missing=0
    while IFS= read -r line; do
      prefix=${line%%$'\t'*}
      prefix=${prefix#Z:}
      prefix=${prefix//\\//}
      [ -f "$prefix.status" ] && continue
      missing=$((missing + 1))
      # The first command without a status is the one the host ended in, unless the server connection was lost.
      if [ $missing = 1 ] && { ! grep -q 'wine client error' "$list.err" || [ $tries -ge 2 ]; }; then
        cp "$list.err" "$prefix.err" 2>/dev/null
        continue
      fi
      printf '%s\n' "$line" >>"$next"
    done <"$rest"
    grep -q 'wine client error' "$list.err" && tries=$((tries + 1))
    # A host that ran nothing three times over would not run the rest either: they stay without a result.
    if [ "$missing" -eq "$total" ]; then idle=$((idle + 1)); else idle=0; fi
    [ "$idle" -ge 3 ] && break
    rest=$next
  done
}

# Plans a round over the given items in parallel (each a function call's arguments, one per line of the file),
# runs its queue under wine in as many processes as there are jobs, then judges it.
run_round() { # round plan_function items_file
  local rd=$work/round$1 plan=$2 i=0 running=0 line
  mkdir -p "$rd"
  while IFS= read -r line; do
    (
      results=$work/results/round$1-$i
      queue_file=$rd/queue-$i
      judge_file=$rd/judge-$i
      IFS=$'\t' read -r -a args <<<"$line"
      "$plan" "${args[@]}"
    ) &
    i=$((i + 1))
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
      wait -n
      running=$((running - 1))
    fi
  done <"$3"
  wait
  cat "$rd"/queue-* >"$rd/all" 2>/dev/null
  local commands
  commands=$(wc -l <"$rd/all")
  echo "   $commands commands for the Windows host, in $jobs processes under wine"
  if [ "$commands" -gt 0 ]; then
    split -n "r/$jobs" -d -a 3 "$rd/all" "$rd/list-"
    for list in "$rd"/list-*; do
      [ -s "$list" ] && run_batch "$list" &
    done
    wait
  fi
  local kind a b c d
  results=$work/results/round$1-judged
  for judge in "$rd"/judge-*; do
    [ -f "$judge" ] || continue
    while IFS=$'\t' read -r kind a b c d; do
      case $kind in
        identify) judge_identify "$a" "$b" ;;
        decode) judge_decode "$a" "$b" "$c" "$d" ;;
        extract) judge_extract "$a" "$b" "$c" ;;
      esac
    done <"$judge"
  done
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
# (<linux>/hostile/, made by the build), and shortcut texts whose archive path is a network or namespace path or
# names a device (written here, since they name paths of this machine).
echo "== Windows-only rules"
hostile=$linux/hostile
if [ ! -f "$hostile/members.txt" ]; then
  fail "$hostile/members.txt is missing; build the hostile_files target"
else
  mkdir -p "$work/hostile"
  # The member fails with ERR_WRITE and nothing is written for it; the member before it stays.
  while IFS=$'\t' read -r file name; do
    out=$work/hostile/$file
    wrun extract "$(winpath "$hostile/$file")" --plugin tglpak-arc -d "$(winpath "$out.all")" \
      --plugins "$(winpath "$run/plugins")" >/dev/null 2>"$out.all.err"
    r=$(outcome $? "$out.all.err")
    written=$(tree_names "$out.all" | sed '/^$/d' | tr '\n' ' ')
    if [ "$r" != "exit 1 ERR_WRITE" ] || [ "$written" != "ONE.TXT " ] ||
       [ "$(cat "$out.all/ONE.TXT" 2>/dev/null)" != "first member" ]; then
      fail "member \"$name\": extract gives $r and writes ${written:-nothing }where ERR_WRITE after ONE.TXT was expected"
    else
      pass
    fi
    wrun extract "$(winpath "$hostile/$file")" --plugin tglpak-arc --member "$name" -d "$(winpath "$out.one")" \
      --plugins "$(winpath "$run/plugins")" >/dev/null 2>"$out.one.err"
    r=$(outcome $? "$out.one.err")
    written=$(tree_names "$out.one" | sed '/^$/d' | tr '\n' ' ')
    if [ "$r" != "exit 1 ERR_WRITE" ] || [ -n "$written" ]; then
      fail "member \"$name\" by name: extract gives $r and writes ${written:-nothing }where ERR_WRITE alone was expected"
    else
      pass
    fi
  done <"$hostile/members.txt"

  # A shortcut text is read as the text it is when its archive path is a network or namespace path or names a
  # device: no plug-in reads it, on either target, and wine's file trace shows the path never opened. Where wine
  # would find a file (a share is a folder of the prefix's dosdevices/unc; \\?\ and \\.\ reach local paths) a
  # picture is waiting, so a text that was followed would show; the last text, naming the picture plainly, is
  # followed, which shows that the trace sees an open.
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
             "$local_places\\LPT1\\picture.bmp" "$local_places\\picture.bmp")
    last=$((${#targets[@]} - 1))
    for k in "${!targets[@]}"; do
      target=${targets[$k]}
      text=$work/hostile/shortcut-$k.bmp
      printf 'Vexilmora Archive Shortcut 2\n%s\n0\n%s\ntag\n' "$target" "$size" >"$text"
      WINEDEBUG=trace+file wrun identify "$(winpath "$text")" --plugins "$(winpath "$run/plugins")" \
        >"$text.windows" 2>"$text.trace"
      ws=$?
      "$lvmx" identify "$text" --plugins "$linux/plugins" >"$text.linux" 2>/dev/null
      ls=$?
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
        fail "a shortcut text naming $target: Linux answers $(one_line "$text.linux") (exit $ls), Windows exit $ws"
      else
        pass
      fi
    done
  fi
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
