#!/usr/bin/env bash
# Remakes the Psi4 files of this folder (Debian's psi4 1.3.2), one SCF each:
#   azirine-stretched.fchk: 2H-azirine, RHF/6-31G*, at its HF/6-31G* minimum with the CH2 group
#     moved 0.20 Angstrom further from N1 along the N1-C2 line. Stretched this far, the N1-C2
#     bond has gone: its bond critical point and the ring point have met and vanished, the
#     molecular graph is a chain of five bonds, and nothing lies between N1 and C2.
#   ch3i-def2svp.molden, ch3i-def2svp.fchk: iodomethane, RHF/def2-SVP, whose iodine carries the
#     def2 ECP (28 core electrons); the Molden file with the occupied orbitals only. Psi4 writes
#     no [Pseudo] section and puts the ECP atom's charge, 25, where the atomic number belongs:
#     in the Molden file under the symbol I, in the checkpoint as both 'Atomic numbers' and
#     'Nuclear charges' (its atomic weights are manganese's). The same calculation as
#     ../nwchem/ch3i-def2svp.* (energies 1.8e-9 hartree apart).
# Usage: tests/wavefunction/psi4/make-psi4-files.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../tools/make-common.sh"  # need, scratch_folder, one thread
need psi4 psi4
scratch_folder make-psi4-files
work=$scratch

cat > azirine.py <<'INPUT'
memory 1 gb
molecule {
0 1
N   1.480631913288   0.283986847581   0.680463927661
C   3.030774226434   0.325820719277   1.388821774436
C   2.443282826222   0.047764911065  -0.046557327589
H   3.278155866187  -0.475611888038   2.066007201422
H   3.412180566631   1.294603937391   1.668210832262
H   2.658012049186  -0.198041504695  -1.067866782058
symmetry c1
no_reorient
no_com
}
set basis 6-31G*
set scf_type pk
set e_convergence 1e-10
set d_convergence 1e-10
e, wfn = energy('scf', return_wfn=True)
fchk(wfn, 'azirine-stretched.fchk')
INPUT

cat > ch3i.py <<'INPUT'
memory 1 gb
molecule {
0 1
C   0.000   0.000   0.000
I   0.000   0.000   2.140
H   1.030   0.000  -0.360
H  -0.515   0.892  -0.360
H  -0.515  -0.892  -0.360
symmetry c1
}
set basis def2-svp
set scf_type pk
set e_convergence 1e-10
set d_convergence 1e-10
e, wfn = energy('scf', return_wfn=True)
molden(wfn, 'ch3i-def2svp.molden', dovirtual=False)
fchk(wfn, 'ch3i-def2svp.fchk')
INPUT

for name in azirine ch3i; do
  psi4 -n 1 "$name.py" "$name.out" >"$name.err" 2>&1 || { tail -20 "$name.out" "$name.err" >&2; exit 1; }
done
cp azirine-stretched.fchk ch3i-def2svp.molden ch3i-def2svp.fchk "$here/"
