#!/usr/bin/env bash
# bondpath --map's files as other programs read them: both SVG pictures parse as XML (xmllint,
# else Python's parser) with an svg root, their contours drawn (dashed only for the negative
# Laplacian); gnuplot reads map.dat as a grid of the size its head gives and map-lines.dat's
# three blocks; bondprofile-plot --map renders the PNG pictures (skipped without rsvg-convert,
# Debian's librsvg2-bin).
# Usage: test_plane_map.sh BONDPATH TOOLS_DIR WAVEFUNCTIONS_DIR
set -u
bondpath=$(realpath "$1") tools=$(realpath "$2") wavefunctions=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=../check.sh
. "$(dirname "$0")/../check.sh"

well_formed() {
  if command -v xmllint >/dev/null; then
    xmllint --noout "$1"
  else
    python3 -c 'import sys, xml.etree.ElementTree as E
sys.exit(E.parse(sys.argv[1]).getroot().tag != "{http://www.w3.org/2000/svg}svg")' "$1"
  fi
}
# The count of elements NAME in an SVG file that carry TEXT.
elements() { grep -o "<$1 [^>]*>" "$2" | grep -c -- "$3"; }

map_of() { # wavefunction, atoms, folder
  "$bondpath" "$wavefunctions/$1.wfn" --map "$2" --output-dir "$work/$3" >"$work/$3.log" 2>&1
}
check "water dimer: bondpath --map O1,H2,O4 runs" map_of water-dimer O1,H2,O4 dimer
check "benzene: bondpath --map C1,C3,C5 runs" map_of benzene C1,C3,C5 benzene
labels() { grep -o '<text [^>]*font-weight="bold"[^>]*>[^<]*</text>' "$1" | sed 's/.*>\([^<]*\)<\/text>/\1/' | sort | tr '\n' ' '; }
check "dimer: the atoms of the plane are labelled, H5 and H6 (1.43 bohr off it) not" \
  test "$(labels "$work/dimer/map-rho.svg")" = "H2 H3 O1 O4 "
check "benzene: all twelve atoms are labelled" test "$(labels "$work/benzene/map-laplacian.svg" | wc -w)" = 12
for folder in dimer benzene; do
  dir=$work/$folder
  for picture in map-rho map-laplacian; do
    check "$folder: $picture.svg is well-formed XML" well_formed "$dir/$picture.svg"
    check "$folder: $picture.svg opens with its svg root" grep -q '^<svg xmlns="http://www.w3.org/2000/svg"' "$dir/$picture.svg"
    check "$folder: $picture.svg draws contours" test "$(elements polyline "$dir/$picture.svg" 'stroke="#1f4e9c"')" -gt 20
  done
  check "$folder: the Laplacian's negative contours are dashed" \
    test "$(elements polyline "$dir/map-laplacian.svg" 'stroke-dasharray')" -gt 10
  check "$folder: rho has no dashed contours" test "$(elements polyline "$dir/map-rho.svg" 'stroke-dasharray')" = 0
  # gnuplot's count of map.dat's records against the grid of its head.
  read -r nx ny < <(sed -n 's/^# grid: \([0-9]*\) x \([0-9]*\) nodes.*/\1 \2/p' "$dir/map.dat")
  records=$(cd "$dir" && gnuplot -e "stats 'map.dat' using 3 nooutput; print STATS_records" 2>&1)
  check "$folder: gnuplot reads the $nx x $ny nodes of map.dat ($records)" test "$records" = "$((nx * ny))"
  blocks=$(cd "$dir" && gnuplot -e "stats 'map-lines.dat' using 1 nooutput; print STATS_blocks" 2>&1)
  check "$folder: gnuplot reads map-lines.dat's three blocks ($blocks)" test "$blocks" = 3
  bond_points=$(cd "$dir" && gnuplot -e "stats 'map-lines.dat' index 2 using 1 nooutput; print STATS_records" 2>&1)
  check "$folder: its last block is the bond paths ($bond_points points)" \
    test "$bond_points" = "$(awk '/^# bond-path/ { on = 1; next } /^#/ { on = 0 } on && NF == 2 { n++ } END { print n + 0 }' "$dir/map-lines.dat")"
done

if command -v rsvg-convert >/dev/null; then
  check "bondprofile-plot --map draws the PNG pictures" "$tools/bondprofile-plot" --map "$work/dimer"
  for picture in map-rho map-laplacian; do
    check "$picture.png is a PNG" test "$(head -c 8 "$work/dimer/$picture.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a
  done
  check "no .part left" test -z "$(find "$work/dimer" -name '*.part')"
else
  echo "skipped: the PNG pictures (rsvg-convert is not installed: Debian package librsvg2-bin)"
fi
check "bondprofile-plot --map refuses a folder without a map" \
  bash -c '! "$1" --map "$2" 2>"$2/err" && grep -q "no plane map" "$2/err"' _ "$tools/bondprofile-plot" "$work"
finish
