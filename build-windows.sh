#!/usr/bin/env bash
# Builds the 32-bit Windows DLLs of every plug-in into build-win/plugins/ and the Windows reference host into
# build-win/host/vmx.exe. On a Debian 12 machine it first installs the cross compiler when missing (needs root)
# and cross-builds libjpeg-turbo, bzip2 and libpng from Debian's sources once.
set -euo pipefail
cd "$(dirname "$0")"
bash cmake/setup-debian-windows.sh
deps=$(bash cmake/build-windows-deps.sh | tail -n1)
cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw32.cmake -DCMAKE_BUILD_TYPE=Release \
  -DVMX_DEPS_PREFIX="$deps" >/dev/null
cmake --build build-win -j"$(nproc)"
echo "Windows DLLs: build-win/plugins/*.vmx; Windows host: build-win/host/vmx.exe"
