#!/usr/bin/env bash
# Builds the 32-bit Windows DLLs of every plug-in into build-win/plugins/ and the Windows reference host into
# build-win/host/vmx.exe. On a Debian 12 machine it first installs the cross compiler when missing (needs root)
# and cross-builds libjpeg-turbo, bzip2 and libpng from Debian's sources once.
#
#   ./build-windows.sh [--arch x86_64]
#
# --arch x86_64 builds the same sources as 64-bit DLLs into build-win64/ instead: the DLL check runs those under
# wine on machines that cannot run 32-bit programs.
set -euo pipefail
cd "$(dirname "$0")"
export VMX_WINDOWS_ARCH=i686
out=build-win
if [ "${1:-}" = --arch ]; then
  case "${2:-}" in
    i686) ;;
    x86_64) VMX_WINDOWS_ARCH=x86_64; out=build-win64 ;;
    *) echo "build-windows.sh: --arch i686 or x86_64" >&2; exit 2 ;;
  esac
fi
bash cmake/setup-debian-windows.sh
deps=$(bash cmake/build-windows-deps.sh | tail -n1)
cmake -S . -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw32.cmake -DCMAKE_BUILD_TYPE=Release \
  -DVMX_WINDOWS_ARCH="$VMX_WINDOWS_ARCH" -DVMX_DEPS_PREFIX="$deps" >/dev/null
cmake --build "$out" -j"$(nproc)"
echo "Windows DLLs ($VMX_WINDOWS_ARCH): $out/plugins/*.vmx; Windows host: $out/host/vmx.exe"
