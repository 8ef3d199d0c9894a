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

# ---------------------------------------------------------------------------------------------------------
# identify FILE on both sides (Linux on lfile, Windows on wfile): the same plug-ins read it.
compare_identify() { # label lfile wfile dir
  local label=$1 dir=$4
  "$lvmx" identify "$2" --plugins "$linux/plugins" >"$dir/identify.linux" 2>/dev/null
  local ls=$?
  wrun identify "$(winpath "$3")" --plugins "$(winpath "$run/plugins")" >"$dir/identify.windows" 2>/dev/null
  local ws=$?
  if [ "$ls" -eq "$ws" ] && cmp -s "$dir/identify.linux" "$dir/identify.windows"; then
    pass
  else
    local l w
    l=$(one_line "$dir/identify.linux")
    w=$(one_line "$dir/identify.windows")
    fail "$label: identify answers differ (Linux: $l; Windows: $w)"
  fi
}

# decode FILE on both sides (Linux on lfile, Windows on wfile), as raw records and as PNG, with the given
# options: the same result, and the same bytes in every picture written.
compare_decode() { # label lfile wfile dir [options...]
  local label=$1 lfile=$2 wfile=$3 dir=$4
  shift 4
  local form lo wo opt lr wr
  for form in raw png; do
    lo=$dir/decode-$form.linux
    wo=$dir/decode-$form.windows
    opt=()
    [ "$form" = raw ] && opt=(--raw)
    mkdir -p "$lo" "$wo"
    "$lvmx" decode "$lfile" "${opt[@]}" "$@" -o "$lo/picture.$form" --plugins "$linux/plugins" >/dev/null 2>"$lo.err"
    lr=$(outcome $? "$lo.err")
    wrun decode "$(winpath "$wfile")" "${opt[@]}" "$@" -o "$(winpath "$wo/picture.$form")" \
      --plugins "$(winpath "$run/plugins")" >/dev/null 2>"$wo.err"
    wr=$(outcome $? "$wo.err")
    if [ "$lr" != "$wr" ]; then
      fail "$label: decode ($form) gives $wr on Windows, $lr on Linux"
    elif ! same_tree "$lo" "$wo"; then
      fail "$label: decoded $form bytes differ: $(diff -r -q "$lo" "$wo" 2>&1 | head -n3 | tr '\n' ' ')"
    else
      pass
    fi
  done
}

# extract ARCHIVE on both sides into <out>.linux and <out>.windows with the given options: the same result and
# the same files with the same bytes (with --names-only, the same file names: shortcut texts name the archive by
# its path, which differs). False when the extraction failed or differed.
compare_extract() { # label archive out [options...] [--names-only]
  local label=$1 archive=$2 out=$3 names_only=0 opt=() lr wr
  shift 3
  for o in "$@"; do
    if [ "$o" = --names-only ]; then names_only=1; else opt+=("$o"); fi
  done
  "$lvmx" extract "$archive" "${opt[@]}" -d "$out.linux" --plugins "$linux/plugins" >/dev/null 2>"$out.linux.err"
  lr=$(outcome $? "$out.linux.err")
  wrun extract "$(winpath "$archive")" "${opt[@]}" -d "$(winpath "$out.windows")" \
    --plugins "$(winpath "$run/plugins")" >/dev/null 2>"$out.windows.err"
  wr=$(outcome $? "$out.windows.err")
  if [ "$lr" != "$wr" ]; then
    fail "$label: extract gives $wr on Windows, $lr on Linux"
    return 1
  fi
  if [ $names_only = 1 ]; then
    if [ "$(tree_names "$out.linux")" != "$(tree_names "$out.windows")" ]; then
      fail "$label: extracted file names differ"
      return 1
    fi
  elif ! same_tree "$out.linux" "$out.windows"; then
    fail "$label: extracted members differ: $(diff -r -q "$out.linux" "$out.windows" 2>&1 | head -n3 | tr '\n' ' ')"
    return 1
  fi
  pass
  [ "$lr" = ok ]
}

# ---------------------------------------------------------------------------------------------------------
# One sample file of a plug-in: identified and decoded, or extracted every way, on both sides.
check_sample() { # name kind file
  local name=$1 kind=$2 file=$3
  local base label dir
  base=$(basename "$file")
  label="$name/$base"
  dir=$work/$name/$base
  mkdir -p "$dir"
  compare_identify "$label" "$file" "$file" "$dir"

  if [ "$kind" != ARC5 ]; then
    compare_decode "$label" "$file" "$file" "$dir" --plugin "$name"
    return
  fi

  # Archives: every member as data, then every member by name, then every member as a shortcut text.
  compare_extract "$label" "$file" "$dir/all" --plugin "$name" || return
  local members member_args=() m
  mapfile -t members < <(find "$dir/all.linux" -type f -printf '%P\n' | sort)
  [ ${#members[@]} -gt 0 ] || return
  for m in "${members[@]}"; do member_args+=(--member "$m"); done
  compare_extract "$label (members by name)" "$file" "$dir/each" --plugin "$name" "${member_args[@]}"
  compare_extract "$label (shortcuts)" "$file" "$dir/shortcuts" --plugin "$name" --shortcuts --names-only || return
  # A shortcut text written by the DLL reads, through every DLL, as the member itself.
  local shortcut mdir
  for m in "${members[@]}"; do
    shortcut=$dir/shortcuts.windows/$m
    mdir=$dir/member/$m
    mkdir -p "$mdir"
    compare_identify "$label:$m (shortcut)" "$dir/all.linux/$m" "$shortcut" "$mdir"
    # Members no picture plug-in reads fail alike on both sides, which compare_decode checks too.
    compare_decode "$label:$m (shortcut)" "$dir/all.linux/$m" "$shortcut" "$mdir"
  done
}

sample_names=()
sample_kinds=()
sample_files=()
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
    sample_names+=("$name")
    sample_kinds+=("$kind")
    sample_files+=("$file")
  done
done
samples=${#sample_files[@]}
echo "== samples: comparing $samples sample files under wine, $jobs at once"
running=0
for i in "${!sample_files[@]}"; do
  (
    results=$work/results/sample-$i
    check_sample "${sample_names[$i]}" "${sample_kinds[$i]}" "${sample_files[$i]}"
  ) &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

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
