#!/usr/bin/env bash
# The main job: builds the plug-ins and the reference host, makes the sample files, then lists the plug-ins,
# decodes a sample picture to PNG and extracts a sample archive. Installs what a fresh Debian 12 machine lacks.
set -euo pipefail
cd "$(dirname "$0")"
bash cmake/setup-debian.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
vmx=build/host/vmx
out=build/demo
rm -rf "$out" && mkdir -p "$out"
"$vmx" plugins
for f in build/samples/*/*; do
  case "$f" in *.txt) continue ;; esac
  echo "== $f"
  "$vmx" identify "$f" || true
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
