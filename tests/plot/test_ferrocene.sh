#!/usr/bin/env bash
# Ferrocene (eclipsed, B3LYP/def2-SVP), made with Psi4 on demand (some 15 s on 6 threads; the
# checkpoint, 1.2 MB, is kept in CACHE_DIR for the next run) by
# tests/bondpath/psi4/make-report-files.sh. Along each Fe-C path lambda2 turns positive, and
# where it comes near zero the ellipticity runs to 1e5: --all with --step 0.02, 0.04 and 0.01
# wrote no bonds.csv ("number -103240.721613 does not fit a field of 12 characters"). Each
# step now gives a complete folder whose reports bondprofile reads; bonds.txt and bonds.csv
# state H* and H of the Fe-C bonds as undefined, and a warning names them.
# Skipped (status 77) without psi4.
# Usage: test_ferrocene.sh BONDPATH BONDPROFILE TOOLS_DIR CACHE_DIR
set -u
bondpath=$(realpath "$1") bondprofile=$(realpath "$2") tools=$(realpath "$3")
command -v psi4 >/dev/null || { echo "psi4 not found: skipped"; exit 77; }
mkdir -p "$4"
cache=$(realpath "$4")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=../check.sh
. "$(dirname "$0")/../check.sh"
fchk=$cache/ferrocene-b3lyp-def2svp.fchk
if [ ! -s "$fchk" ]; then
  "$(dirname "$0")/../bondpath/psi4/make-report-files.sh" ferrocene "$cache" >"$work/psi4.log" 2>&1 ||
    { cat "$work/psi4.log"; echo "FAIL: psi4 could not make ferrocene"; exit 1; }
fi

for step in 0.02 0.04 0.01; do
  out=$work/step-$step
  "$bondpath" "$fchk" --all --step "$step" --threads 4 --output-dir "$out" >"$work/out" 2>"$work/err"
  check "--step $step: exit 0" test $? = 0
  check "--step $step: 30 bond folders and the tables" \
    test "$(find "$out" -mindepth 1 -maxdepth 1 -type d -name '*-*' | wc -l)" = 30 -a -s "$out/bonds.csv" -a -s "$out/bonds.txt" -a -s "$out/graph.html"
  check "--step $step: nothing left of the staging folder" test ! -e "$out/.bondpath-all.part"
  check "--step $step: the warning names the Fe-C bonds" \
    grep -q '^bondpath: WARNING: lambda2 >= 0 along part of the bond path of Fe1-C2 (' "$work/err"
  # bonds.csv: H* and H (columns 17, 18) empty for the ten Fe-C bonds, numbers for the others.
  check "--step $step: H* and H undefined for Fe-C only" awk -F, '
    NR > 1 { fe = ($1 ~ /^Fe1-/); if (fe != ($17 == "" && $18 == "")) bad = 1; n += fe }
    END { exit bad || n != 10 }' "$out/bonds.csv"
  check "--step $step: bonds.txt says so" test "$(grep -c '^ Fe1-C[0-9]* .*  undefined  undefined ' "$out/bonds.txt")" = 10
done
# The report where the ellipticity ran to 1e5 is read back whole by bondprofile.
grep -q 'Ellipticity :.*E+0[5-9]' "$work/step-0.02/Fe1-C2/qx_pro.out"
check "--step 0.02: an ellipticity beyond its field is written in scientific notation" test $? = 0
(cd "$work/step-0.02/Fe1-C2" && printf '\nn\n' | "$bondprofile" >log 2>&1)
check "--step 0.02: bondprofile reads the report" test $? = 0
check "--step 0.02: every point read" test "$(($(wc -l <"$work/step-0.02/Fe1-C2/profile.csv") - 1))" = \
  "$(($(sed -n 's/^ Points written *: *//p' "$work/step-0.02/Fe1-C2/qx_pro.out") - 1))"
"$tools/bondprofile-all" --no-plot "$work/step-0.04" >"$work/all.out" 2>"$work/all.err"
check "bondprofile-all: every bond profiled" grep -qx "bondprofile-all: 30 bonds profiled in $work/step-0.04" "$work/all.out"
check "bondprofile-all: the Fe-C lines count the undefined points" \
  test "$(grep -c '^Fe1-C.* ellipticity undefined at [0-9]* points (lambda2 >= 0)$' "$work/all.out")" = 10

finish
