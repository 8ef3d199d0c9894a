#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, when they are missing (needs root).
set -euo pipefail
packages=(cmake ninja-build ccache g++ clang libclang-rt-14-dev pkg-config libgtest-dev libbenchmark-dev
          libjpeg-dev zlib1g-dev libbz2-dev libpng-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing ${#missing[@]} Debian packages: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi
