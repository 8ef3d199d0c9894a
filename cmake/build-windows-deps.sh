#!/usr/bin/env bash
# Cross-builds libjpeg-turbo, bzip2 and libpng for Windows from Debian's own source packages into a local prefix
# (static libraries), once per machine and architecture: a later run finds the prefix complete and does nothing.
# zlib comes from Debian's mingw package (libz-mingw-w64-dev). VMX_WINDOWS_ARCH: i686 (default) or x86_64.
set -euo pipefail
export VMX_WINDOWS_ARCH=${VMX_WINDOWS_ARCH:-i686}
if [ "$VMX_WINDOWS_ARCH" = i686 ]; then
  prefix=${VMX_DEPS_PREFIX:-$HOME/.cache/vexilmora/mingw-deps}
else
  prefix=${VMX_DEPS_PREFIX:-$HOME/.cache/vexilmora/mingw-deps-$VMX_WINDOWS_ARCH}
fi
host=$VMX_WINDOWS_ARCH-w64-mingw32
stamp=$prefix/.complete
if [ -f "$stamp" ]; then echo "$prefix"; exit 0; fi
toolchain=$(cd "$(dirname "$0")" && pwd)/toolchain-mingw32.cmake
# Progress goes to stderr: the caller reads the prefix from the last line of stdout.
echo "building the Windows dependencies ($VMX_WINDOWS_ARCH: libjpeg-turbo, bzip2, libpng) into $prefix, once" >&2

# Source entries are off on a fresh Debian machine; turn them on for the main archive.
if ! grep -rqs 'deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  sed -i 's/^Types: deb$/Types: deb deb-src/' /etc/apt/sources.list.d/debian.sources
  apt-get update -qq
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# The release versions: the security archive lists newer sources that it does not always carry.
apt-get source -qq libjpeg-turbo/bookworm bzip2/bookworm libpng1.6/bookworm >/dev/null 2>&1 ||
  apt-get source libjpeg-turbo/bookworm bzip2/bookworm libpng1.6/bookworm
mkdir -p "$prefix/lib" "$prefix/include"

# libjpeg-turbo: the version-62 interface, static, without the SIMD code (it needs an assembler).
jpeg_src=$(find . -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n1)
cmake -S "$jpeg_src" -B jpeg-build -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
  -DWITH_JPEG8=OFF -DWITH_JPEG7=OFF >/dev/null
cmake --build jpeg-build -j"$(nproc)" >/dev/null
cmake --install jpeg-build >/dev/null

# bzip2: the library's C files only.
bz_src=$(find . -maxdepth 1 -type d -name 'bzip2-*' | head -n1)
(cd "$bz_src" && for f in blocksort huffman crctable randtable compress decompress bzlib; do
   $host-gcc-posix -O2 -D_FILE_OFFSET_BITS=64 -c $f.c -o $f.o; done
 $host-ar rcs "$prefix/lib/libbz2.a" blocksort.o huffman.o crctable.o randtable.o compress.o decompress.o bzlib.o
 cp bzlib.h "$prefix/include/")

# libpng: static, over the mingw zlib.
png_src=$(find . -maxdepth 1 -type d -name 'libpng1.6-*' | head -n1)
cmake -S "$png_src" -B png-build -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DZLIB_LIBRARY=/usr/$host/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$host/include >/dev/null
cmake --build png-build -j"$(nproc)" >/dev/null
cmake --install png-build >/dev/null

touch "$stamp"
echo "$prefix"
