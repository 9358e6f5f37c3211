#!/usr/bin/env bash
# Installs what the builds and tests need from Debian's packages, once, then 3Dmol.js (the npm
# package pinned in web/package-lock.json, which the build embeds into bondpath for graph.html)
# into web/node_modules with npm ci, unless that very lock is installed already.
# Run as root (CI, fresh machines); otherwise it only names what is missing.
#   tools/install-deps.sh programs  the two programs alone (make demo)
#   tools/install-deps.sh           builds and tests (make test, make package), clang's too
#   tools/install-deps.sh dev       also the benchmark and picture tools
set -euo pipefail

if [ "${1:-}" = programs ]; then
  packages=(cmake ninja-build make g++ libcli11-dev libeigen3-dev)
else
  # chromium: the browser test of graph.html; openbabel: graph.pdb read back; xtb: valence-only
  # files made in the tests; parallel: bondpath-batch.
  packages=(cmake ninja-build make g++ googletest libgtest-dev libcli11-dev libeigen3-dev gnuplot-nox help2man
            parallel g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth xtb chromium openbabel \
            clang libclang-rt-14-dev)
fi
if [ "${1:-}" = dev ]; then
  packages+=(time imagemagick x11-apps)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm from Debian's package, unless some npm (with its node) is there already.
command -v npm >/dev/null || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} (install them with apt-get as root)" >&2
    exit 1
  fi
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >/dev/null
  apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
fi

# 3Dmol.js: npm ci installs exactly the lock; a copy of the lock marks it done.
web=$(cd "$(dirname "$0")/../web" && pwd)
if ! cmp -s "$web/package-lock.json" "$web/node_modules/.installed-lock.json"; then
  echo "installing 3Dmol.js (npm ci in web/)"
  (cd "$web" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error >/dev/null)
  cp "$web/package-lock.json" "$web/node_modules/.installed-lock.json"
fi
