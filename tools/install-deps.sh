#!/usr/bin/env bash
# Installs what the builds and tests need from Debian's packages, once.
# Run as root (CI, fresh machines); otherwise it only names what is missing.
#   tools/install-deps.sh programs  the two programs alone (make demo)
#   tools/install-deps.sh           builds and tests (make test, make package), clang's too
#   tools/install-deps.sh dev       also the benchmark and picture tools
set -euo pipefail

if [ "${1:-}" = programs ]; then
  packages=(cmake make g++ libcli11-dev libeigen3-dev)
else
  packages=(cmake make g++ googletest libgtest-dev libcli11-dev libeigen3-dev gnuplot-nox help2man
            g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth clang libclang-rt-14-dev)
fi
if [ "${1:-}" = dev ]; then
  packages+=(time imagemagick x11-apps)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]} (install them with apt-get as root)" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q >/dev/null
apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
