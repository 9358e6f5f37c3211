#!/usr/bin/env bash
# Regenerates the pictures of the molecular graph in docs/: for benzene and the water dimer,
# the flat picture (bondprofile-plot --graph) and a screenshot of graph.html as it opens in
# headless chromium (tools/graph-page.mjs). Needs gnuplot, node and chromium.
# Usage: tools/make-graph-pictures.sh [BUILD_DIR]   (default: build/native)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build/native}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

picture() { # wavefunction, docs name, title
  "$build/bondpath" "$top/examples/wavefunctions/$1.wfn" --all --output-dir "$work/$1" >/dev/null
  "$top/tools/bondprofile-plot" --graph --title "$3" --output "$work/$1/flat" "$work/$1" >/dev/null
  cp "$work/$1/flat.png" "$top/docs/graph-$2.png"
  node "$top/tools/graph-page.mjs" "$(command -v chromium)" "$work/$1/graph.html" \
    --size 900x600 --screenshot "$top/docs/graph3d-$2.png" >/dev/null
  echo "docs/graph-$2.png, docs/graph3d-$2.png"
}
picture benzene benzene "Molecular graph of benzene, HF/6-31G*"
picture water-dimer water-dimer "Molecular graph of the water dimer, HF/6-31G*"
