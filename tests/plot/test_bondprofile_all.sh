#!/usr/bin/env bash
# bondpath --all, then bondprofile-all and bondprofile-plot --graph on its folder: bondprofile
# runs unchanged in every bond folder and agrees with bonds.csv on the ellipticity, every
# profile and the graph are drawn, energy.csv has a row at every point of the report and of
# profile.csv, bondprofile-plot --energy draws it, and a folder without the files gets a plain
# message.
# Usage: test_bondprofile_all.sh BONDPATH BONDPROFILE TOOLS_DIR WAVEFUNCTIONS_DIR
set -u
bondpath=$(realpath "$1") bondprofile=$(realpath "$2") tools=$(realpath "$3") wavefunctions=$(realpath "$4")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=../check.sh
. "$(dirname "$0")/../check.sh"
export BONDPROFILE=$bondprofile

"$bondpath" "$wavefunctions/water-dimer.wfn" --all --output-dir "$work/dimer" >"$work/bondpath.out" 2>&1
check "bondpath --all: exit 0" test $? = 0
out=$("$tools/bondprofile-all" "$work/dimer" 2>&1)
check "bondprofile-all: exit 0" test $? = 0
check "one line per bond and a summary" test "$(wc -l <<<"$out")" = 6
check "summary line" grep -qx "bondprofile-all: 5 bonds profiled in $work/dimer" <<<"$out"
# bonds.csv's ellipticity (column 16) rounded as bondprofile prints it, bond by bond.
while IFS=, read -r bond _ _ _ _ _ _ _ _ _ _ _ _ _ _ eps _; do
  check "$bond: bondprofile's ellipticity at the bcp" \
    grep -q "^$bond  *ellipticity at the bcp $(printf '%.3f' "$eps"), phi " <<<"$out"
  check "$bond: profile.png" test -s "$work/dimer/$bond/profile.png"
  check "$bond: bondprofile wrote its data files" test -s "$work/dimer/$bond/dplot_phi.dat"
done < <(tail -n +2 "$work/dimer/bonds.csv")

"$tools/bondprofile-all" --no-plot "$work/dimer" O1 H2 H3 >"$work/atoms.out" 2>&1
check "reference atoms: exit 0" test $? = 0
check "reference atoms: the plane of the donor" grep -q "Reference vector is the normal to the defined plane" "$work/dimer/O1-H2/bondprofile.log"

# energy.csv in every bond folder: a row per point of the report, and where bondprofile's
# profile.csv has a point (all but the most negative), a row at the same signed distance.
for folder in "$work"/dimer/*/; do
  bond=$(basename "$folder")
  check "$bond: energy.csv header" test "$(head -n 1 "$folder/energy.csv")" = \
    distance_angstrom,x,y,z,rho,laplacian,g_kinetic,v_potential,h_energy,abs_v_over_g
  points=$(sed -n 's/^ Points written *: *//p' "$folder/qx_pro.out")
  check "$bond: a row per report point" test "$(($(wc -l <"$folder/energy.csv") - 1))" = "$points"
  check "$bond: profile.csv's distances" awk -F, '
    NR == FNR { if (FNR > 1) d[++n] = $1; next }
    FNR > 1 { best = 1; for (i = 1; i <= n; i++) { e = $1 - d[i]; if (e < 0) e = -e; if (e < best) best = e }
              if (best > 1e-6) bad = 1; rows++ }
    END { exit !(rows == n - 1 && !bad) }' "$folder/energy.csv" "$folder/profile.csv"
done

# The energy picture of the hydrogen bond: H changes sign twice beside its bcp. An O-H bond's
# H stays negative all along.
msg=$("$tools/bondprofile-plot" --energy "$work/dimer/H2-O4" 2>&1)
check "--energy: exit 0" test $? = 0
check "--energy: says what it wrote" grep -q "wrote $work/dimer/H2-O4/energy.png and $work/dimer/H2-O4/energy.svg" <<<"$msg"
check "energy.png is a PNG" test "$(head -c 8 "$work/dimer/H2-O4/energy.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a
check "--energy: title names the bond" grep -q 'Bond H2-O4: energy density H and Laplacian/4' "$work/dimer/H2-O4/energy.svg"
for legend in H Laplacian/4 'H changes sign'; do
  check "--energy legend: $legend" grep -q "<title>$legend</title>" "$work/dimer/H2-O4/energy.svg"
done
check "--energy: the bcp marked" grep -q '>bcp<' "$work/dimer/H2-O4/energy.svg"
(cd "$work" && "$tools/bondprofile-plot" --energy dimer/O4-H5 dimer/H2-O4 >/dev/null 2>&1)
check "--energy overlay: written in the current folder" test -s "$work/energy-overlay.svg"
for legend in 'O4-H5 (dimer): H' 'H2-O4 (dimer): Laplacian/4'; do
  check "--energy overlay legend: $legend" grep -q "<title>$legend</title>" "$work/energy-overlay.svg"
done
"$tools/bondprofile-plot" --energy "$work/dimer/O4-H5" >/dev/null 2>&1
check "--energy: no sign change, no mark" bash -c "! grep -q '<title>H changes sign</title>' '$work/dimer/O4-H5/energy.svg'"
touch -d "@$(($(date +%s) + 5))" "$work/dimer/O4-H6/qx_pro.out"  # a new report since
msg=$("$tools/bondprofile-plot" --energy "$work/dimer/O4-H6" 2>&1)
check "--energy, stale table: exit 1" test $? = 1
check "--energy, stale table: says why" grep -qF "$work/dimer/O4-H6/energy.csv is older than $work/dimer/O4-H6/qx_pro.out" <<<"$msg"
check "--energy, stale table: nothing drawn" test ! -e "$work/dimer/O4-H6/energy.png"
# phi over the points where the ellipticity is at least 0.02 (the axis is undefined below): ethene's
# pi axis stands perpendicular to the molecular plane all along; ethane's C-C has no axis at all.
"$bondpath" "$wavefunctions/ethene.wfn" --all --output-dir "$work/ethene" >/dev/null 2>&1
out=$("$tools/bondprofile-all" --no-plot "$work/ethene" C1 C2 H3 H4 2>&1)
check "ethene C1-C2: phi 0 against the molecular plane" grep -qx 'C1-C2 *ellipticity at the bcp 0.445, phi 0.0 to 0.0 degrees' <<<"$out"
"$bondpath" "$wavefunctions/ethane.wfn" --all --output-dir "$work/ethane" >/dev/null 2>&1
out=$("$tools/bondprofile-all" --no-plot "$work/ethane" 2>&1)
check "ethane C1-C2: phi undefined" grep -qx 'C1-C2 *ellipticity at the bcp 0.000, phi undefined (ellipticity below 0.02)' <<<"$out"

msg=$("$tools/bondprofile-plot" --graph "$work/dimer" 2>&1)
check "--graph: exit 0" test $? = 0
check "--graph: says what it wrote" grep -q "wrote $work/dimer/graph.png and $work/dimer/graph.svg" <<<"$msg"
check "graph.png is a PNG" test "$(head -c 8 "$work/dimer/graph.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a
check "atoms labelled" grep -q '>O4<' "$work/dimer/graph.svg"
check "colour scale" grep -q 'ellipticity at the bcp' "$work/dimer/graph.svg"
check "title names the file" grep -q 'Molecular graph of water-dimer.wfn' "$work/dimer/graph.svg"

check "the dimer takes two views" grep -q '>bohr, view 2' "$work/dimer/graph.svg"
check "its hydrogen bond drawn dashed" grep -q '<title>weak contacts' "$work/dimer/graph.svg"

# The texts of an SVG of gnuplot as "x y anchor text", one a line.
texts() {
  awk 'match($0, /translate\([-0-9.]+,[-0-9.]+\)/) { split(substr($0, RSTART + 10, RLENGTH - 11), p, ",")
         a = "start"; if (match($0, /text-anchor="[a-z]+"/)) a = substr($0, RSTART + 13, RLENGTH - 14); next_is = 1; next }
       next_is && match($0, />[^<>]+<\/tspan>/) { print p[1], p[2], a, substr($0, RSTART + 1, RLENGTH - 9) }
       { next_is = 0 }' "$1"
}
# Pairs of atom labels whose boxes (6 pixels a character, 10 high) overlap.
overlapping_labels() {
  texts "$1" | awk '$3 == "middle" && $4 ~ /^([A-Z][a-z]?[0-9]+|NNA[0-9]+)$/ {
      n++; w = length($4) * 3; x0[n] = $1 - w; x1[n] = $1 + w; y0[n] = $2 - 8; y1[n] = $2 + 2; t[n] = $4 }
    END { for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++)
            if (x0[i] < x1[j] && x0[j] < x1[i] && y0[i] < y1[j] && y0[j] < y1[i]) print t[i], t[j] }'
}
for molecule in benzene cyclopropane decane; do
  "$bondpath" "$wavefunctions/$molecule.wfn" --all --output-dir "$work/$molecule" >/dev/null 2>&1
  "$tools/bondprofile-plot" --graph "$work/$molecule" >/dev/null 2>&1
  svg=$work/$molecule/graph.svg
  check "$molecule: every nucleus labelled" \
    test "$(texts "$svg" | awk '$4 ~ /^[A-Z][a-z]?[0-9]+$/ { print $4 }' | sort -u | wc -l)" = \
         "$(sed -n 's/^# counts: nuclei \([0-9]*\) .*/\1/p' "$work/$molecule/graph.dat")"
  overlaps=$(overlapping_labels "$svg")
  check "$molecule: no two labels overlap" test -z "$overlaps"
  [ -z "$overlaps" ] || head -n 3 <<<"$overlaps"
  # The axis labels end above the legend's first line.
  check "$molecule: the axis label clear of the legend" \
    awk '{ t = $0; sub(/^[^ ]+ [^ ]+ [^ ]+ /, "", t) }
         t ~ /^bohr, / { if ($2 > label) label = $2 } t == "bond paths" { legend = $2 }
         END { exit !(label > 0 && legend - 10 > label + 3) }' <(texts "$svg")
  # Sized to the molecule: its highest label near the top of the picture, its lowest one
  # above the axis label and legend, with no empty band in between.
  height=$(sed -n 's/^ width="[0-9]*" height="\([0-9]*\)"/\1/p' "$svg")
  check "$molecule: no empty bands above or below the molecule" \
    awk -v h="$height" '$3 == "middle" && $4 ~ /^[A-Z][a-z]?[0-9]+$/ { if (!n++ || $2 < top) top = $2; if ($2 > bottom) bottom = $2 }
                        END { exit !(h > 0 && top < 110 && bottom > h - 180) }' <(texts "$svg")
done
# Three nuclei drawn at one point (as the two hydrogens of a CH2 group seen along their
# bisector's normal): three labels side by side, none over another.
mkdir -p "$work/stacked"
{
  printf '# Molecular graph of stacked.wfn, for plotting.\n# origin: 0 0 0\n'
  printf '# view 1: u 1 0 0 v 0 1 0\n# counts: nuclei 4 bonds 0 other 0 rings 0 cages 0 nna 0 weak 0\n'
  printf '0 0 0 0 1 H1\n0 0 0 0 -1 H2\n0 0 0 0 0 C3\n2 0 2 0 0 C4\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n'
} >"$work/stacked/graph.dat"
"$tools/bondprofile-plot" --graph "$work/stacked" >/dev/null 2>&1
check "stacked nuclei: all four labelled" test "$(texts "$work/stacked/graph.svg" | awk '$4 ~ /^[HC][0-9]$/' | wc -l)" = 4
check "stacked nuclei: no two labels overlap" test -z "$(overlapping_labels "$work/stacked/graph.svg")"
check "benzene: the ring point drawn" grep -q 'ring points' "$work/benzene/graph.svg"
check "benzene: one view" bash -c "! grep -q '>bohr, view 2' '$work/benzene/graph.svg'"
"$bondpath" "$wavefunctions/ethyne.wfn" --all --output-dir "$work/ethyne" >/dev/null 2>&1
"$tools/bondprofile-plot" --graph "$work/ethyne" >/dev/null 2>&1
check "ethyne: the non-nuclear maximum drawn" grep -q 'NNA1' "$work/ethyne/graph.svg"

# A folder of --all whose Fe1-C2 report (ferrocene, B3LYP/def2-SVP) has lambda2 >= 0 at 9
# points: the bond's line says so, and a warning names the bond.
mkdir -p "$work/ferrocene/Fe1-C2"
cp "$(dirname "$0")/ferrocene-fe1-c2.out" "$work/ferrocene/Fe1-C2/qx_pro.out"
{ head -n 1 "$work/dimer/bonds.csv"; printf 'Fe1-C2,Fe1,C2\n'; } >"$work/ferrocene/bonds.csv"
"$tools/bondprofile-all" "$work/ferrocene" >"$work/fe.out" 2>"$work/fe.err"
check "ferrocene: exit 0" test $? = 0
check "ferrocene: the bond's line counts the points where the ellipticity is undefined" \
  grep -qx 'Fe1-C2       ellipticity at the bcp 1.336, phi 0.0 to 90.0 degrees, ellipticity undefined at 9 points (lambda2 >= 0)' "$work/fe.out"
check "ferrocene: a warning names the bond" \
  grep -q '^bondprofile-all: warning: lambda2 >= 0 along part of the path of Fe1-C2: the ellipticity has no meaning there' "$work/fe.err"
check "ferrocene: drawn, the stretch marked" grep -q 'ellipticity undefined' "$work/ferrocene/Fe1-C2/profile.svg"
check "water dimer: no such warning" bash -c "! grep -q 'lambda2 >= 0' <<<'$out'"

mkdir -p "$work/empty"
msg=$("$tools/bondprofile-all" "$work/empty" 2>&1)
check "bondprofile-all, no bonds.csv: exit 1" test $? = 1
check "bondprofile-all, no bonds.csv: message" grep -q "^bondprofile-all: no $work/empty/bonds.csv: run bondpath WAVEFUNCTION --all" <<<"$msg"
msg=$("$tools/bondprofile-plot" --energy "$work/empty" 2>&1)
check "--energy, no energy.csv: exit 1" test $? = 1
check "--energy, no energy.csv: message" grep -q "^bondprofile-plot: no energy densities in $work/empty: energy.csv is missing" <<<"$msg"
"$tools/bondprofile-plot" --energy --twist "$work/dimer/H2-O4" >/dev/null 2>&1
check "--energy with --twist: exit 2" test $? = 2
msg=$("$tools/bondprofile-plot" --graph "$work/empty" 2>&1)
check "--graph, no graph.dat: exit 1" test $? = 1
check "--graph, no graph.dat: message" grep -qx "bondprofile-plot: no molecular graph in $work/empty: graph.dat is missing (bondpath --all writes it)" <<<"$msg"
"$tools/bondprofile-all" >/dev/null 2>&1
check "bondprofile-all without DIR: exit 2" test $? = 2

finish
