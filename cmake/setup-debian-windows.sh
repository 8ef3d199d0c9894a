#!/usr/bin/env bash
# Installs the Debian 12 packages the Windows build needs when they are missing (needs root then): the mingw-w64
# i686 cross compiler, its zlib, and what the dependency script needs to unpack Debian's sources. With --wine,
# also wine for 32-bit programs, which the DLL check runs them under.
set -euo pipefail
packages=(cmake ninja-build dpkg-dev xz-utils g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix
          binutils-mingw-w64-i686 mingw-w64-i686-dev libz-mingw-w64-dev)
if [ "${1:-}" = --wine ]; then
  packages+=(wine wine32:i386)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0
if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update -qq
# With wine's recommended packages, as on the machines the check was proven on.
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
