#!/usr/bin/env bash
# graph.html of bondpath --all in a real browser (Debian's chromium, headless, through
# tools/graph-page.mjs): no console errors, a canvas with something drawn on it, the page's
# own data and drawing holding every point of critical_points.csv and one path per bond point,
# every nucleus in view as the page opens, the values of bonds.csv shown when pointing at a
# bond point, and the buttons at work.
# Exit status 77 (skipped) where chromium or node is missing.
# Usage: test_graph_page.sh BONDPATH TOOLS_DIR WAVEFUNCTIONS_DIR [CHROMIUM]
set -u
bondpath=$(realpath "$1") tools=$(realpath "$2") wavefunctions=$(realpath "$3")
chromium=${4:-$(command -v chromium || true)}
if [ -z "$chromium" ] || ! command -v node >/dev/null; then
  echo "skipped: chromium or node is not installed (Debian packages chromium, npm)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=../check.sh
. "$(dirname "$0")/../check.sh"

value() { sed -n "s/^$1 //p" "$2"; }

# Benzene (a ring point), the water dimer (a dashed hydrogen bond), ethyne (a non-nuclear
# maximum and two bond points that join no two nuclei), and ibuprofen, 12 Angstrom long, whose
# page opened with a hydrogen beyond the bottom of a 1200 x 900 window. The pages load in four
# browsers at once: software WebGL keeps a browser busy for half a minute a page, on one core
# or two.
molecules=(benzene water-dimer ethyne ibuprofen)
declare -A file_of=([ibuprofen]=$(cd "$(dirname "$0")/../wavefunction/psi4" && pwd)/ibuprofen-sto3g.molden)
declare -A size_of=([ibuprofen]=1200x900)
for molecule in "${molecules[@]}"; do
  dir=$work/$molecule
  "$bondpath" "${file_of[$molecule]:-$wavefunctions/$molecule.wfn}" --all --output-dir "$dir" >/dev/null 2>&1
  check "$molecule: graph.html written" test -s "$dir/graph.html"
  (node "$tools/graph-page.mjs" "$chromium" "$dir/graph.html" --size "${size_of[$molecule]:-900x700}" \
     >"$dir/page.txt" 2>"$dir/page.err"
   echo $? >"$dir/page.status") &
done
wait
for molecule in "${molecules[@]}"; do
  dir=$work/$molecule
  check "$molecule: the page loads and draws" test "$(cat "$dir/page.status")" = 0
  cat "$dir/page.err"
  check "$molecule: no console errors" test "$(value console-errors "$dir/page.txt")" = 0
  grep '^error ' "$dir/page.txt"
  check "$molecule: the canvas is not blank" \
    awk -v f="$(value canvas-drawn-fraction "$dir/page.txt")" 'BEGIN { exit !(f > 0.003) }'
  for kind in bcp rcp ccp; do
    rows=$(grep -c "^$kind," "$dir/critical_points.csv")
    check "$molecule: $rows ${kind}s in the page's data, as in critical_points.csv" \
      test "$(value "data-$kind" "$dir/page.txt")" = "$rows"
    check "$molecule: $rows ${kind}s drawn" test "$(value "drawn-$kind" "$dir/page.txt")" = "$rows"
  done
  paths=$(grep -c '^bcp,' "$dir/critical_points.csv")
  check "$molecule: one path per bond point in the data" test "$(value data-paths "$dir/page.txt")" = "$paths"
  check "$molecule: every path drawn" test "$(value drawn-paths "$dir/page.txt")" = "$paths"
  check "$molecule: every nucleus drawn" test "$(value drawn-nuclei "$dir/page.txt")" = "$(value data-nuclei "$dir/page.txt")"
  # As it opens, every nucleus is in view: its sphere, as the viewer projects it, on the canvas.
  check "$molecule: the canvas is ${size_of[$molecule]:-900x700}" test "$(value canvas-size "$dir/page.txt")" = "${size_of[$molecule]:-900x700}"
  check "$molecule: every nucleus on the canvas (beyond it: $(value nuclei-outside-names "$dir/page.txt"))" \
    test "$(value nuclei-outside "$dir/page.txt")" = 0
  check "$molecule: and none within 10 pixels of its edge ($(value nuclei-least-margin "$dir/page.txt"))" \
    awk -v m="$(value nuclei-least-margin "$dir/page.txt")" 'BEGIN { exit !(m >= 10) }'
  # Pointing at the first bond point shows the first row of bonds.csv: its atoms and rho.
  IFS=, read -r _ atom1 atom2 _ _ _ _ _ _ _ rho _ < <(sed -n 2p "$dir/bonds.csv")
  pointed=$(value pointed "$dir/page.txt")
  check "$molecule: pointing at a bond point shows its atoms" grep -qF "|$atom1 – $atom2|" <<<"$pointed"
  check "$molecule: and its rho" grep -qF "$(printf '%.4f' "$rho")" <<<"$pointed"
  check "$molecule: and its ellipticity and BPL" grep -q 'ε|.*BPL (bohr)|' <<<"$pointed"
  check "$molecule: the labels button hides the labels" test "$(value button-labelsOff "$dir/page.txt")" = 0
  check "$molecule: and shows them again" test "$(value button-labelsOn "$dir/page.txt")" -gt 0
  check "$molecule: the colouring button hides the colour scale" test "$(value button-legendOff "$dir/page.txt")" = none
done
check "benzene: the rings button hides the ring point" test "$(value button-ringsOff "$work/benzene/page.txt")" = 0
check "benzene: and shows it again" test "$(value button-ringsOn "$work/benzene/page.txt")" = 1
check "ethyne: its non-nuclear maximum drawn" test "$(value drawn-nna "$work/ethyne/page.txt")" = 1

# With the atomic basins (--atoms), the atoms coloured by their charge: as many as atoms.csv has
# atoms (its NNA rows have no nucleus), and pointing at the first shows its q as atoms.csv has it.
if "$bondpath" --help 2>/dev/null | grep -q -- '--atoms'; then
  dir=$work/formaldehyde-atoms
  "$bondpath" "$wavefunctions/formaldehyde.wfn" --all --atoms --output-dir "$dir" >/dev/null 2>&1
  check "formaldehyde --atoms: atoms.csv and graph.html written" test -s "$dir/atoms.csv" -a -s "$dir/graph.html"
  node "$tools/graph-page.mjs" "$chromium" "$dir/graph.html" >"$dir/page.txt" 2>"$dir/page.err"
  check "formaldehyde --atoms: the page loads and draws" test $? = 0
  check "formaldehyde --atoms: no console errors" test "$(value console-errors "$dir/page.txt")" = 0
  atoms=$(tail -n +2 "$dir/atoms.csv" | grep -vc '^NNA')
  check "formaldehyde --atoms: $atoms atoms coloured by charge" test "$(value drawn-charged "$dir/page.txt")" = "$atoms"
  IFS=, read -r atom _ charge _ < <(sed -n 2p "$dir/atoms.csv")
  pointed=$(value pointed-atom "$dir/page.txt")
  check "formaldehyde --atoms: pointing at $atom shows it" grep -qF "atom|$atom|" <<<"$pointed"
  check "formaldehyde --atoms: and its charge" grep -qF "$(printf '%.4f' "$charge")" <<<"$pointed"
fi

finish
