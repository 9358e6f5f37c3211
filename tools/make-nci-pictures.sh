#!/usr/bin/env bash
# Regenerates the NCI pictures in docs/: for the water dimer and benzene, the scatter plot of s
# against sign(lambda2)rho (bondprofile-plot --nci) and a screenshot of nci.html as it opens in
# headless chromium (tools/nci-page.mjs). Needs gnuplot, node and chromium.
# Usage: tools/make-nci-pictures.sh [BUILD_DIR]   (default: build/native)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build/native}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

picture() { # wavefunction, title
  "$build/bondpath" "$top/examples/wavefunctions/$1.wfn" --nci --output-dir "$work/$1" >/dev/null
  "$top/tools/bondprofile-plot" --nci --title "$2" "$work/$1" >/dev/null
  cp "$work/$1/nci.png" "$top/docs/nci-$1.png"
  node "$top/tools/nci-page.mjs" "$(command -v chromium)" "$work/$1/nci.html" \
    --size 900x600 --screenshot "$top/docs/nci3d-$1.png" >/dev/null
  echo "docs/nci-$1.png, docs/nci3d-$1.png"
}
picture water-dimer "Non-covalent interactions of the water dimer, HF/6-31G*"
picture benzene "Non-covalent interactions of benzene, HF/6-31G*"
