#!/usr/bin/env bash
# bondpath --all, then bondprofile-all and bondprofile-plot --graph on its folder: bondprofile
# runs unchanged in every bond folder and agrees with bonds.csv on the ellipticity, every
# profile and the graph are drawn, and a folder without the files gets a plain message.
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

"$bondpath" "$wavefunctions/benzene.wfn" --all --output-dir "$work/benzene" >/dev/null 2>&1
"$tools/bondprofile-plot" --graph "$work/benzene" >/dev/null 2>&1
check "benzene: the ring point drawn" grep -q 'ring points' "$work/benzene/graph.svg"
"$bondpath" "$wavefunctions/ethyne.wfn" --all --output-dir "$work/ethyne" >/dev/null 2>&1
"$tools/bondprofile-plot" --graph "$work/ethyne" >/dev/null 2>&1
check "ethyne: the non-nuclear maximum drawn" grep -q 'NNA1' "$work/ethyne/graph.svg"

mkdir -p "$work/empty"
msg=$("$tools/bondprofile-all" "$work/empty" 2>&1)
check "bondprofile-all, no bonds.csv: exit 1" test $? = 1
check "bondprofile-all, no bonds.csv: message" grep -q "^bondprofile-all: no $work/empty/bonds.csv: run bondpath WAVEFUNCTION --all" <<<"$msg"
msg=$("$tools/bondprofile-plot" --graph "$work/empty" 2>&1)
check "--graph, no graph.dat: exit 1" test $? = 1
check "--graph, no graph.dat: message" grep -qx "bondprofile-plot: no molecular graph in $work/empty: graph.dat is missing (bondpath --all writes it)" <<<"$msg"
"$tools/bondprofile-all" >/dev/null 2>&1
check "bondprofile-all without DIR: exit 2" test $? = 2

finish
