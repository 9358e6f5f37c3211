#!/usr/bin/env bash
# Remakes the Psi4 files of the atomic basins' tests (Debian's psi4 1.3.2):
#   h2-hf-631gss.fchk: H2, RHF/6-31G**, 0.74 Angstrom, along (1, 1, 1) so that no axis of
#     the frame lies along the bond. Its two basins are mirror images: one electron each.
# Usage: tests/bondpath/psi4/make-basin-files.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../tools/make-common.sh"  # need, scratch_folder, one thread
need psi4 psi4
scratch_folder make-basin-files

cat > h2.py <<'INPUT'
memory 500 mb
molecule {
0 1
H   0.213620   0.213620   0.213620
H  -0.213620  -0.213620  -0.213620
symmetry c1
no_reorient
no_com
units angstrom
}
set basis 6-31G**
set scf_type pk
set e_convergence 1e-10
set d_convergence 1e-10
e, wfn = energy('scf', return_wfn=True)
fchk(wfn, 'h2-hf-631gss.fchk')
INPUT
psi4 h2.py h2.out
cp h2-hf-631gss.fchk "$here/"
echo "made $here/h2-hf-631gss.fchk"
