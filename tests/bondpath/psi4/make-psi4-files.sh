#!/usr/bin/env bash
# Remakes the Psi4 files of the molecular-graph tests (Debian's psi4 1.3.2):
#   ethylene-glycol-40.fchk: ethylene glycol, RHF/6-31G*, optimised with the O1-C2-C3-O4
#     dihedral frozen at 40 degrees (optking's frozen_dihedral), from a start with H5 anti to
#     C3 and H6 gauche. Its O1-O4 bond critical point (rho 0.0198) lies 0.35 bohr from the ring
#     point of the O1-C2-C3-O4 ring (rho 0.0196): the search from the midpoint of O1 and O4
#     lands on the ring point, while the molecular graph has the bond.
#   water-dimer-anion.fchk: (H2O)2-, UKS B3LYP/6-31++G**, two waters whose oxygens are 10 bohr
#     apart on the z axis, their hydrogens facing each other, so that the excess electron sits
#     between them, where the density is low (1.8e-3 at the centre). 6-311++G(2d,2p) gives
#     the same graph in a checkpoint of 440 kB; this basis keeps the file small.
# Usage: tests/bondpath/psi4/make-psi4-files.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../tools/make-common.sh"  # need, scratch_folder, one thread
need psi4 psi4
scratch_folder make-psi4-files
work=$scratch

cat > glycol.py <<'INPUT'
memory 1 gb
molecule {
0 1
O
C 1 1.41
C 2 1.52 1 109.5
O 3 1.41 2 109.5 1 40.0
H 1 0.95 2 108.0 3 180
H 4 0.95 3 108.0 2 -60
H 2 1.09 3 109.5 1 120.0
H 2 1.09 3 109.5 1 -120.0
H 3 1.09 2 109.5 4 120.0
H 3 1.09 2 109.5 4 -120.0
symmetry c1
no_reorient
no_com
}
set basis 6-31G*
set scf_type pk
set e_convergence 1e-10
set d_convergence 1e-10
psi4.core.set_local_option("OPTKING", "FROZEN_DIHEDRAL", "1 2 3 4")
e, wfn = optimize('scf', return_wfn=True)
fchk(wfn, 'ethylene-glycol-40.fchk')
INPUT

cat > anion.py <<'INPUT'
memory 1 gb
molecule {
-1 2
O   0.000000   0.000000  -2.645886
H   0.756950   0.000000  -2.060063
H  -0.756950   0.000000  -2.060063
O   0.000000   0.000000   2.645886
H   0.000000   0.756950   2.060063
H   0.000000  -0.756950   2.060063
symmetry c1
no_reorient
no_com
}
set basis 6-31++G**
set reference uks
set scf_type pk
set e_convergence 1e-10
set d_convergence 1e-8
e, wfn = energy('b3lyp', return_wfn=True)
fchk(wfn, 'water-dimer-anion.fchk')
INPUT

for name in glycol anion; do
  psi4 -n 1 "$name.py" "$name.out" >"$name.err" 2>&1 || { tail -20 "$name.out" "$name.err" >&2; exit 1; }
done
cp ethylene-glycol-40.fchk water-dimer-anion.fchk "$here/"
