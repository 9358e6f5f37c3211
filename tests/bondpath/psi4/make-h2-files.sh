#!/usr/bin/env bash
# Remakes the H2 files of the delocalisation tests (Debian's psi4 1.3.2): H2, RHF at 1.4 bohr
# on the z axis about the origin, in 6-31G** (s and p functions, Cartesian) and cc-pVTZ (up
# to d, spherical). By symmetry the mid-plane z = 0 is the zero-flux surface between the two
# atoms, and each basin holds half of the one orbital's density, whatever the basis.
# Usage: tests/bondpath/psi4/make-h2-files.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../tools/make-common.sh"  # need, scratch_folder, one thread
need psi4 psi4
scratch_folder make-h2-files

for name in h2-rhf-631gss h2-rhf-ccpvtz; do
  case $name in
    *631gss) basis=6-31G** ;;
    *) basis=cc-pVTZ ;;
  esac
  cat > "$name.py" <<INPUT
memory 500 mb
molecule {
0 1
units bohr
H 0.0 0.0 -0.7
H 0.0 0.0  0.7
symmetry c1
no_reorient
no_com
}
set basis $basis
set scf_type pk
set e_convergence 1e-11
set d_convergence 1e-10
e, wfn = energy('scf', return_wfn=True)
fchk(wfn, '$name.fchk')
INPUT
  psi4 -n 1 "$name.py" "$name.out" >"$name.err" 2>&1 || { tail -20 "$name.out" "$name.err" >&2; exit 1; }
  cp "$name.fchk" "$here/"
done
