#!/usr/bin/env bash
# Installs the Debian 12 packages the Windows build needs when they are missing (needs root then): the mingw-w64
# cross compilers (i686 for the DLLs, x86_64 for the DLL check on machines that run no 32-bit programs), their
# zlib, and what the dependency script needs to unpack Debian's sources. With --wine, also wine for the DLL
# check: its 32-bit part where this machine runs 32-bit programs, else the 64-bit one; and the locale
# ja_JP.UTF-8, under which wine runs a program in code page 932, as a Japanese Windows does.
set -euo pipefail
packages=(cmake ninja-build dpkg-dev xz-utils g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix
          binutils-mingw-w64-i686 mingw-w64-i686-dev g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
          binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev libz-mingw-w64-dev)
if [ "${1:-}" = --wine ]; then
  if "$(dirname "$0")/../tests/windows/runs_32bit.sh"; then
    packages+=(wine wine32:i386)
  else
    packages+=(wine wine64)
  fi
  packages+=(locales)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  echo "installing ${#missing[@]} Debian packages for the Windows build (a few minutes): ${missing[*]}"
  apt-get update -qq
  # With wine's recommended packages, as on the machines the check was proven on.
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi
if [ "${1:-}" = --wine ] && ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8'; then
  echo "making the locale ja_JP.UTF-8"
  localedef -i ja_JP -c -f UTF-8 ja_JP.UTF-8
fi
