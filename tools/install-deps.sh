#!/usr/bin/env bash
# Installs what a build and its tests need from Debian's packages, then 3Dmol.js (the npm
# package pinned in web/package-lock.json, which the build embeds into bondpath for graph.html)
# into web/node_modules with npm ci, unless that very lock is installed already.
#   tools/install-deps.sh programs  the two programs alone (make demo)
#   tools/install-deps.sh native    the native build and its tests (make native, make asan)
#   tools/install-deps.sh fuzz      clang's build with its sanitizers (make fuzz)
#   tools/install-deps.sh windows   the Windows build and its tests under Wine (make windows)
#   tools/install-deps.sh           all of them (make test, make package)
#   tools/install-deps.sh dev       all of them, and the benchmark and picture tools
# Each set has packages it needs and packages whose tests skip without them (chromium: the
# browser test of graph.html; openbabel: graph.pdb read back; xtb: valence-only files made in
# the tests; librsvg2-bin: the plane map's PNG pictures, bondprofile-plot --map; numpy,
# pandas, pytest and Jupyter: the Python module's tests and notebook). As root (CI, fresh
# machines) it installs both; as another user it names what is missing and stops only where
# something needed is missing.
set -euo pipefail

mode=${1:-all}
programs=(cmake ninja-build make g++ libcli11-dev libeigen3-dev)
native=("${programs[@]}" googletest libgtest-dev gnuplot-nox help2man parallel pybind11-dev
        python3-dev)
native_optional=(chromium openbabel xtb librsvg2-bin)
# The Python module's tests and its notebook (the module is built with pybind11-dev alone).
python_optional=(python3-numpy python3-pandas python3-pytest jupyter-nbconvert python3-ipykernel
                 python3-matplotlib)
fuzz=(cmake ninja-build make clang libclang-rt-14-dev googletest libgtest-dev libcli11-dev
      libeigen3-dev gnuplot-nox help2man parallel)
windows=(cmake ninja-build make g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth libcli11-dev
         libeigen3-dev googletest)
case $mode in
  programs) needed=("${programs[@]}") optional=() ;;
  native) needed=("${native[@]}") optional=("${native_optional[@]}" "${python_optional[@]}") ;;
  fuzz) needed=("${fuzz[@]}") optional=("${native_optional[@]}") ;;
  windows) needed=("${windows[@]}") optional=() ;;
  all | dev)
    needed=("${native[@]}" "${fuzz[@]}" "${windows[@]}")
    optional=("${native_optional[@]}" "${python_optional[@]}")
    [ "$mode" = dev ] && optional+=(time imagemagick x11-apps)
    ;;
  *) echo "usage: install-deps.sh [programs|native|fuzz|windows|dev]" >&2; exit 2 ;;
esac

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing_of() {
  local p
  for p in "$@"; do installed "$p" || echo "$p"; done | sort -u
}
mapfile -t missing < <(missing_of "${needed[@]}")
mapfile -t missing_optional < <(missing_of "${optional[@]}")
# npm from Debian's package, unless some npm (with its node) is there already; without it the
# programs build without the 3D page (CMakeLists.txt says so).
command -v npm >/dev/null || missing_optional+=(npm)

if [ "$(id -u)" -ne 0 ]; then
  if ! command -v dpkg-query >/dev/null; then
    echo "not a Debian system: install CMake, Ninja, a C++20 compiler, Eigen 3, CLI11 and" \
      "GoogleTest by its own means (CMake finds their packages)" >&2
  elif [ ${#missing[@]} -gt 0 ]; then
    echo "missing packages: ${missing[*]} (install them with apt-get as root)" >&2
    exit 1
  fi
  if [ ${#missing_optional[@]} -gt 0 ] && command -v dpkg-query >/dev/null; then
    echo "note: without ${missing_optional[*]} some tests skip or graph.html is not built" \
      "(apt-get install them as root to have everything)" >&2
  fi
else
  all_missing=("${missing[@]}" "${missing_optional[@]}")
  if [ ${#all_missing[@]} -gt 0 ]; then
    echo "installing: ${all_missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q >/dev/null
    apt-get install -y -q --no-install-recommends "${all_missing[@]}" >/dev/null
  fi
fi

# 3Dmol.js: npm ci installs exactly the lock; a copy of the lock marks it done.
web=$(cd "$(dirname "$0")/../web" && pwd)
if ! cmp -s "$web/package-lock.json" "$web/node_modules/.installed-lock.json"; then
  if command -v npm >/dev/null; then
    echo "installing 3Dmol.js (npm ci in web/)"
    (cd "$web" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error >/dev/null)
    cp "$web/package-lock.json" "$web/node_modules/.installed-lock.json"
  else
    echo "note: no npm: 3Dmol.js is not installed, and bondpath is built without graph.html" >&2
  fi
fi
