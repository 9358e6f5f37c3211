#!/usr/bin/env bash
# Regenerates the plane map picture in docs/: the water dimer in the plane of its hydrogen bond
# (O1, H2, O4), rho with its gradient paths and the Laplacian side by side, as bondpath --map
# draws them, rendered by rsvg-convert, put side by side and reduced to a palette of 128 colours
# with Pillow. Needs rsvg-convert (librsvg2-bin) and Debian's python3-pil.
# Usage: tools/make-map-pictures.sh [BUILD_DIR]   (default: build/native)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build/native}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bondpath" "$top/examples/wavefunctions/water-dimer.wfn" --map O1,H2,O4 \
  --output-dir "$work/map" >/dev/null
for name in map-rho map-laplacian; do
  rsvg-convert --format=png --output "$work/$name.png" "$work/map/$name.svg"
done
/usr/bin/python3 - "$work/map-rho.png" "$work/map-laplacian.png" "$top/docs/map-water-dimer.png" <<'PY'
import sys
from PIL import Image
left, right = (Image.open(p).convert("RGB") for p in sys.argv[1:3])
both = Image.new("RGB", (left.width + right.width, max(left.height, right.height)), "white")
both.paste(left, (0, 0))
both.paste(right, (left.width, 0))
both.quantize(colors=128, method=Image.Quantize.FASTOCTREE).save(sys.argv[3], optimize=True)
PY
echo "docs/map-water-dimer.png"
