#!/usr/bin/env bash
# What bondpath --nci shows a person: the scatter plot drawn by bondprofile-plot --nci (a PNG
# and an SVG), and nci.html in a real browser (Debian's chromium, headless, through
# tools/nci-page.mjs): no console errors, the grid and the molecular graph in the page's data
# and drawn, the surface drawn in the colours of its interactions (blue for the water dimer's
# hydrogen bond, red for benzene's ring), and the values the page holds at the graph's weak
# critical points: s near 0 and sign(lambda2) rho near -rho at a bond point, +rho at a ring
# point. Exit status 77 (skipped) where chromium or node is missing, after the plot's checks.
# Usage: test_nci_page.sh BONDPATH TOOLS_DIR WAVEFUNCTIONS_DIR [CHROMIUM]
set -u
bondpath=$(realpath "$1") tools=$(realpath "$2") wavefunctions=$(realpath "$3")
chromium=${4:-$(command -v chromium || true)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=../check.sh
. "$(dirname "$0")/../check.sh"

value() { sed -n "s/^$1 //p" "$2"; }
# Two counts, equal and not zero.
same_count() { [ "${1:-0}" -gt 0 ] 2>/dev/null && [ "$1" = "$2" ]; }

for molecule in water-dimer benzene; do
  dir=$work/$molecule
  check "$molecule: bondpath --nci" "$bondpath" "$wavefunctions/$molecule.wfn" --nci --output-dir "$dir"
  check "$molecule: bondprofile-plot --nci draws the scatter plot" "$tools/bondprofile-plot" --nci "$dir"
  check "$molecule: nci.png is a PNG" grep -q PNG <(head -c 8 "$dir/nci.png")
  check "$molecule: nci.svg is an SVG with the points" grep -q '<svg' "$dir/nci.svg"
done
check "bondprofile-plot --nci refuses a folder without nci.dat" \
  bash -c '! "$0" --nci "$1" 2>/dev/null' "$tools/bondprofile-plot" "$work"

if [ -z "$chromium" ] || ! command -v node >/dev/null; then
  finish || exit 1
  echo "skipped: chromium or node is not installed (Debian packages chromium, npm)"
  exit 77
fi
for molecule in water-dimer benzene; do
  dir=$work/$molecule
  (node "$tools/nci-page.mjs" "$chromium" "$dir/nci.html" >"$dir/page.txt" 2>"$dir/page.err"
   echo $? >"$dir/page.status") &
done
wait
for molecule in water-dimer benzene; do
  dir=$work/$molecule
  check "$molecule: the page loads and draws" test "$(cat "$dir/page.status")" = 0
  cat "$dir/page.err"
  check "$molecule: no console errors" test "$(value console-errors "$dir/page.txt")" = 0
  grep '^error ' "$dir/page.txt"
  check "$molecule: the grid in the page" test "$(value grid-points "$dir/page.txt")" -gt 100000
  check "$molecule: every nucleus drawn" same_count "$(value drawn-nuclei "$dir/page.txt")" "$(value data-nuclei "$dir/page.txt")"
  check "$molecule: every path drawn" same_count "$(value drawn-paths "$dir/page.txt")" "$(value data-paths "$dir/page.txt")"
  check "$molecule: every critical point drawn" same_count "$(value drawn-points "$dir/page.txt")" "$(value data-points "$dir/page.txt")"
  check "$molecule: the surface drawn" test "$(value drawn-surface "$dir/page.txt")" = 1
  check "$molecule: and the surface button takes it away" test "$(value button-surfaceOff "$dir/page.txt")" = 0
  # The page's values at each weak critical point: "type rho s signRho".
  while read -r type rho s sign; do
    check "$molecule: $type with rho $rho: s $s near 0" awk -v s="$s" 'BEGIN { exit !(s < 0.3) }'
    check "$molecule: $type: sign(lambda2)rho $sign at $( [ "$type" = bcp ] && echo - || echo + )rho" \
      awk -v t="$type" -v r="$rho" -v v="$sign" 'BEGIN { e = (t == "bcp" ? -r : r); d = v - e; exit !(d * d < (0.05 * r + 0.002)^2) }'
  done < <(sed -n 's/^weak //p' "$dir/page.txt")
  check "$molecule: the page names its weak critical points" test -n "$(value weak "$dir/page.txt")"
done
check "water dimer: the hydrogen bond's surface is blue" test "$(value surface-blue "$work/water-dimer/page.txt")" -gt 100
check "benzene: the ring's surface is red" test "$(value surface-red "$work/benzene/page.txt")" -gt 100
check "benzene: and not blue" test "$(value surface-blue "$work/benzene/page.txt")" -lt 20

finish
