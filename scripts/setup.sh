#!/bin/sh
# Installs the Debian packages the build needs, and only those that are missing.
set -eu
PKGS="cmake ninja-build g++ python3 pkg-config \
libboost-dev libboost-regex-dev libboost-thread-dev libboost-locale-dev \
libpugixml-dev libzip-dev zlib1g-dev libgtest-dev libgmock-dev googletest libbenchmark-dev clang-format"
missing=""
for p in $PKGS; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
if [ -n "$missing" ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "installing:$missing"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi
