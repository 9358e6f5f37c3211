#!/usr/bin/env bash
# Makes the Psi4 files (Debian's psi4 1.3.2) of the report tests, one SCF each:
#   formate-hf631gs.fchk    formate anion HCOO-, RHF/6-31G* at its RHF/6-31G* minimum: two
#                           polar C-O bonds, rho 0.40 and H/rho -1.68 at the bcp, whose
#                           Laplacian is positive (|V|/G 1.95), and a C-H bond
#   mgaq-hf631gs.fchk       [Mg(H2O)2]2+, RHF/6-31G*: two Mg-O coordination bonds, closed-shell
#                           with little density at the bcp, which the flat graph dashed as weak
#   ferrocene-b3lyp-def2svp.fchk  ferrocene (eclipsed, D5h), B3LYP/def2-SVP: along each Fe-C
#                           path lambda2 turns positive. Some 1.2 MB: made on demand by the
#                           tests, into DIR.
#   tests/plot/ferrocene-fe1-c2.out  the report of its Fe1-C2 bond (bondpath, --step 0.05,
#                           atomic units), with "report BONDPATH": lambda2 >= 0 at 9 of its
#                           points, for the tests of profile.csv and the plots.
# Usage: tests/bondpath/psi4/make-report-files.sh [ferrocene DIR | report BONDPATH]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
molecule=${1:-small}
if [ "$molecule" = report ]; then
  bondpath=$(realpath "${2:?report needs the bondpath program}")
  target=$here
else
  target=$(cd "${2:-$here}" && pwd)
fi
source "$here/../../../tools/make-common.sh"  # need, scratch_folder, one thread
need psi4 psi4
scratch_folder make-report-files
work=$scratch

cat > formate.py <<'INPUT'
memory 1 gb
molecule {
-1 1
C   0.000000   0.000000   0.320000
O   1.130000   0.000000  -0.180000
O  -1.130000   0.000000  -0.180000
H   0.000000   0.000000   1.440000
symmetry c1
no_reorient
no_com
}
set basis 6-31G*
set scf_type pk
set e_convergence 1e-10
set d_convergence 1e-10
e, wfn = optimize('scf', return_wfn=True)
fchk(wfn, 'formate-hf631gs.fchk')
INPUT

cat > mgaq.py <<'INPUT'
memory 1 gb
molecule {
2 1
Mg  0.000000   0.000000   0.000000
O   0.000000   0.000000   2.000000
H   0.760000   0.000000   2.590000
H  -0.760000   0.000000   2.590000
O   0.000000   0.000000  -2.000000
H   0.000000   0.760000  -2.590000
H   0.000000  -0.760000  -2.590000
symmetry c1
no_reorient
no_com
}
set basis 6-31G*
set scf_type pk
set e_convergence 1e-10
set d_convergence 1e-10
e, wfn = energy('scf', return_wfn=True)
fchk(wfn, 'mgaq-hf631gs.fchk')
INPUT

cat > ferrocene.py <<'INPUT'
memory 2 gb
molecule {
0 1
Fe  0.000000  0.000000  0.000000
C   1.216431  0.000000  1.660000
C   0.375898  1.156894  1.660000
C  -0.984113  0.715000  1.660000
C  -0.984113 -0.715000  1.660000
C   0.375898 -1.156894  1.660000
H   2.296431  0.000000  1.660000
H   0.709636  2.184035  1.660000
H  -1.857851  1.349808  1.660000
H  -1.857851 -1.349808  1.660000
H   0.709636 -2.184035  1.660000
C   1.216431  0.000000 -1.660000
C   0.375898  1.156894 -1.660000
C  -0.984113  0.715000 -1.660000
C  -0.984113 -0.715000 -1.660000
C   0.375898 -1.156894 -1.660000
H   2.296431  0.000000 -1.660000
H   0.709636  2.184035 -1.660000
H  -1.857851  1.349808 -1.660000
H  -1.857851 -1.349808 -1.660000
H   0.709636 -2.184035 -1.660000
symmetry c1
no_reorient
no_com
}
set basis def2-svp
set scf_type df
set e_convergence 1e-8
set d_convergence 1e-8
e, wfn = energy('b3lyp', return_wfn=True)
fchk(wfn, 'ferrocene-b3lyp-def2svp.fchk')
INPUT

case $molecule in
  small) names='formate mgaq' threads=1 ;;
  ferrocene | report) names=ferrocene threads=6 ;;
  *) echo "usage: $0 [ferrocene DIR | report BONDPATH]" >&2; exit 2 ;;
esac
for name in $names; do
  psi4 -n "$threads" "$name.py" "$name.out" >"$name.err" 2>&1 || { tail -20 "$name.out" "$name.err" >&2; exit 1; }
done
case $molecule in
  small) cp formate-hf631gs.fchk mgaq-hf631gs.fchk "$target/" ;;
  ferrocene) cp ferrocene-b3lyp-def2svp.fchk "$target/" ;;
  report)
    "$bondpath" ferrocene-b3lyp-def2svp.fchk Fe1 C2 --output ferrocene-fe1-c2.out >/dev/null
    cp ferrocene-fe1-c2.out "$here/../../plot/" ;;
esac
