#!/usr/bin/env bash
# The main job: builds the plug-ins and the reference host, makes the sample files, then lists the plug-ins,
# decodes a sample picture to PNG and extracts a sample archive. Installs what a fresh Debian 12 machine lacks.
set -euo pipefail
cd "$(dirname "$0")"
bash cmake/setup-debian.sh
# The release build, as users run it (the one check.sh tests too).
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
vmx=build/host/vmx
out=build/demo
rm -rf "$out" && mkdir -p "$out"
# The settings the plug-ins read (and the Leaf PAK2 plug-in's key) go to a file of the demo's own.
export VEXILMORA_REGISTRY=$out/registry.reg
"$vmx" plugins
for f in build/samples/*/*; do
  case "$f" in *.txt) continue ;; esac
  echo "== $f"
  "$vmx" identify "$f" 2>/dev/null && continue
  # A companion file (palette, mask, tile table) has the name of the file it belongs to, which a plug-in reads
  # together with it; it is no picture or archive of its own.
  main=""
  for other in "${f%.*}".*; do
    [ "$other" != "$f" ] && "$vmx" identify "$other" >/dev/null 2>&1 && main=$(basename "$other")
  done
  if [ -n "$main" ]; then
    echo "a companion file of $main, read together with it"
  else
    "$vmx" identify "$f" || true
  fi
done
picture=$(ls build/samples/bbm-pic/* 2>/dev/null | head -n1 || true)
if [ -n "$picture" ]; then
  "$vmx" decode "$picture" -o "$out/picture.png"
  echo "decoded $picture -> $out/picture.png"
fi
archive=$(ls build/samples/low-arc/* 2>/dev/null | head -n1 || true)
if [ -n "$archive" ]; then
  "$vmx" extract "$archive" -d "$out/extracted"
  echo "extracted $archive -> $out/extracted:"
  ls -l "$out/extracted"
fi
