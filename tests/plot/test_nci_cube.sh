#!/usr/bin/env bash
# The cube files of bondpath --nci and --cube read back by Open Babel (Debian's openbabel),
# which reads the cube's atoms and grid and writes them out again: the same atom count and
# nuclei (in Angstrom, against the cube's bohr), the same origin, axes and counts, and the
# same values at every point. Exit status 77 (skipped) where obabel is missing.
# Usage: test_nci_cube.sh BONDPATH WAVEFUNCTIONS_DIR
set -u
bondpath=$(realpath "$1") wavefunctions=$(realpath "$2")
if ! command -v obabel >/dev/null; then
  echo "skipped: obabel is not installed (Debian package openbabel)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=../check.sh
. "$(dirname "$0")/../check.sh"

cd "$work" || exit 1
check "bondpath --nci --cube writes its folder" \
  "$bondpath" "$wavefunctions/water-dimer.wfn" --nci --cube rho,laplacian,H --spacing 0.3 --output-dir c
for cube in c/nci-s.cube c/nci-sign-rho.cube c/rho.cube c/laplacian.cube c/H.cube; do
  name=$(basename "$cube" .cube)
  atoms=$(awk 'NR == 3 { print $1 + 0 }' "$cube" 2>/dev/null)
  if ! [ "${atoms:-0}" -gt 0 ]; then
    check "$name: written, with atoms" false
    continue
  fi
  check "$name: Open Babel reads it and writes it back" obabel -icube "$cube" -ocube -O "$name.back.cube"
  # Open Babel's cube: a negative atom count (one grid of data) and a line "1 1" before the values.
  check "$name: the same atom count" test "$(sed -n '3p' "$name.back.cube" | awk '{ print -$1 }')" = "$atoms"
  check "$name: the same origin" \
    awk -v a="$(sed -n 3p "$cube")" -v b="$(sed -n 3p "$name.back.cube")" \
      'BEGIN { split(a, x); split(b, y); for (i = 2; i <= 4; i++) if ((x[i] - y[i])^2 > 1e-10) exit 1 }'
  check "$name: the same axes and counts" \
    diff <(sed -n '4,6p' "$cube" | awk '{ printf "%d %.6f %.6f %.6f\n", $1, $2, $3, $4 }') \
         <(sed -n '4,6p' "$name.back.cube" | awk '{ printf "%d %.6f %.6f %.6f\n", $1, $2, $3, $4 }')
  check "$name: the same nuclei" \
    diff <(sed -n "7,$((6 + atoms))p" "$cube" | awk '{ printf "%d %.4f %.4f %.4f\n", $1, $3, $4, $5 }') \
         <(sed -n "7,$((6 + atoms))p" "$name.back.cube" | awk '{ printf "%d %.4f %.4f %.4f\n", $1, $3, $4, $5 }')
  # Every value, in order, to the five digits both print.
  check "$name: the same values at every point" \
    awk -v skip_a=$((6 + atoms)) -v skip_b=$((7 + atoms)) '
      FNR == 1 { file++ }
      file == 1 && FNR > skip_a { for (i = 1; i <= NF; i++) a[++na] = $i }
      file == 2 && FNR > skip_b { for (i = 1; i <= NF; i++) b[++nb] = $i }
      END {
        if (na != nb || na == 0) { print "values: " na " and " nb; exit 1 }
        for (i = 1; i <= na; i++) {
          d = a[i] - b[i]; m = (a[i] < 0 ? -a[i] : a[i])
          if (d * d > (1e-5 * m + 1e-30)^2) { print "value " i ": " a[i] " and " b[i]; exit 1 }
        }
      }' "$cube" "$name.back.cube"
done
# The nuclei as Open Babel places them (Angstrom) against the cube's (bohr).
check "rho.cube: six nuclei" test "$(obabel -icube c/rho.cube -oxyz 2>/dev/null | head -1)" = 6
check "the nuclei in Angstrom where the cube puts them in bohr" \
  diff <(sed -n '7,12p' c/rho.cube | awk '{ printf "%.3f %.3f %.3f\n", $3 * 0.529177249, $4 * 0.529177249, $5 * 0.529177249 }' | sed 's/-0\.000/0.000/g') \
       <(obabel -icube c/rho.cube -oxyz 2>/dev/null | tail -n +3 | awk '{ printf "%.3f %.3f %.3f\n", $2, $3, $4 }' | sed 's/-0\.000/0.000/g')

finish
