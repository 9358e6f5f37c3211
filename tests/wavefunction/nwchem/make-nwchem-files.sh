#!/usr/bin/env bash
# Remakes the NWChem files of this folder (Debian's nwchem 7.0.2), one SCF:
#   ch3i-def2svp.molden, ch3i-def2svp.wfn: iodomethane, RHF/def2-SVP at the geometry of
#     ../psi4/ch3i-def2svp.molden (the same calculation), the def2 ECP on iodine (28 core
#     electrons). The Molden file (molden_norm janpa) writes no [Pseudo] section and puts the ECP
#     atom's charge, 25, where the atomic number belongs, under the symbol I; the .wfn gives
#     CHARGE = 53.0 and no core density. Both hold the valence electrons only (34).
# Usage: tests/wavefunction/nwchem/make-nwchem-files.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../tools/make-common.sh"  # need, scratch_folder, one thread
need nwchem nwchem
scratch_folder make-nwchem-files
work=$scratch

cat > ch3i-def2svp.nw <<INPUT
start ch3i-def2svp
title "CH3I RHF/def2-SVP"
scratch_dir $work
permanent_dir $work
charge 0
geometry units angstrom noautoz noautosym
C   0.000   0.000   0.000
I   0.000   0.000   2.140
H   1.030   0.000  -0.360
H  -0.515   0.892  -0.360
H  -0.515  -0.892  -0.360
symmetry c1
end
basis spherical
  * library def2-svp
end
ecp
  I library def2-ecp
end
scf
  rhf
  singlet
  thresh 1.0e-8
  tol2e 1.0e-14
  maxiter 200
end
task scf energy
property
  aimfile
  moldenfile
  molden_norm janpa
end
task scf property
INPUT

if ! nwchem ch3i-def2svp.nw >ch3i-def2svp.nwout 2>ch3i-def2svp.err ||
  ! grep -q "Total times" ch3i-def2svp.nwout; then
  mpirun --allow-run-as-root -np 1 nwchem ch3i-def2svp.nw >ch3i-def2svp.nwout 2>ch3i-def2svp.err || true
fi
grep -q "Total times" ch3i-def2svp.nwout ||
  { tail -20 ch3i-def2svp.nwout ch3i-def2svp.err >&2; exit 1; }
grep "Total SCF energy" ch3i-def2svp.nwout >&2
cp ch3i-def2svp.molden ch3i-def2svp.wfn "$here/"
