#!/usr/bin/env bash
# Remakes the Psi4 formatted checkpoints of this folder and, beside each, the density that Psi4
# itself gives at a few points (NAME.rho: x y z rho, bohr and e/bohr^3), computed from Psi4's
# own basis functions and density matrices. Water with STO-3G plus one primitive shell of each
# higher angular momentum on O, so that the occupied orbitals mix every component in:
#   water_cation_cartesian_g_psi4: UHF, Cartesian d, f, g (Psi4 writes g in Molden's order)
#   water_pure_h_psi4: RHF, pure d, f, g, h
#   water_cation_rohf_psi4: ROHF, Cartesian d (Psi4 writes its beta orbitals, the alpha ones
#     again, as a second set)
# Also NAME.psi4.rho for two Gaussian 03 files of ../shared/other-programs (see below).
# Needs Debian's psi4 (1.3.2). Usage: tests/wavefunction/fchk/make-psi4-files.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

density_at_points() {  # name: the Python lines that write NAME.rho from wfn
  cat <<PY
import numpy as np
points = np.array([(0.0, 0.1, 0.3), (0.4, -0.3, 0.5), (0.7, 1.2, -0.6), (-0.5, 0.6, 0.9), (0.2, -1.1, -0.8)])
basis = wfn.basisset()
v = [psi4.core.Vector.from_array(np.ascontiguousarray(points[:, k])) for k in range(3)]
weights = psi4.core.Vector.from_array(np.ones(len(points)))
block = psi4.core.BlockOPoints(v[0], v[1], v[2], weights, psi4.core.BasisExtents(basis, 1e-14))
functions = psi4.core.BasisFunctions(basis, 256, basis.nbf())
functions.set_deriv(0)
functions.compute_functions(block)
local = np.array(block.functions_local_to_global())
phi = np.array(functions.basis_values()["PHI"])[:len(points), :len(local)]
with open('$1.rho', 'w') as out:
    for k in range(len(points)):
        rho = 0.0
        for d in (wfn.Da().to_array(), wfn.Db().to_array()):
            rho += phi[k] @ d[np.ix_(local, local)] @ phi[k]
        out.write('%.6f %.6f %.6f %.12e\n' % (points[k][0], points[k][1], points[k][2], rho))
PY
}

make_input() {  # name charge multiplicity reference puream shells...
  local name=$1 charge=$2 mult=$3 reference=$4 puream=$5
  shift 5
  {
    cat <<HEAD
memory 500 mb
set_num_threads(1)
molecule {
$charge $mult
O  0.00000  0.10000  0.11730
H  0.05000  0.75720 -0.46920
H -0.03000 -0.75720 -0.44920
symmetry c1
no_reorient
no_com
}
basis {
assign H sto-3g
assign O extended
[ extended ]
$puream
****
O 0
S 3 1.00
    130.7093200 0.15432897
     23.8088610 0.53532814
      6.4436083 0.44463454
SP 3 1.00
      5.0331513 -0.09996723 0.15591627
      1.1695961 0.39951283 0.60768372
      0.3803890 0.70011547 0.39195739
HEAD
    for shell in "$@"; do printf '%s 1 1.00\n      0.9000000 1.00000000\n' "$shell"; done
    cat <<TAIL
****
}
set reference $reference
set puream $([ "$puream" = spherical ] && echo true || echo false)
set scf_type pk
set e_convergence 1e-10
set d_convergence 1e-10
e, wfn = energy('scf', return_wfn=True)
fchk(wfn, '$name.fchk')
$(density_at_points $name)
TAIL
  } > "$name.py"
  psi4 -n 1 "$name.py" "$name.out"
  cp "$name.fchk" "$name.rho" "$here/"
}

# The same calculations as two Gaussian 03 files of the conformance set (their geometries, in
# bohr, and their bases): the density at the points only, to check Gaussian's conventions.
make_reference() {  # name basis puream O-position H-position H-position
  local name=$1 basis=$2 puream=$3
  cat > "$name.py" <<INPUT
memory 500 mb
set_num_threads(1)
molecule {
0 1
O $4
H $5
H $6
units bohr
symmetry c1
no_reorient
no_com
}
set basis $basis
set puream $puream
set scf_type pk
set e_convergence 1e-10
set d_convergence 1e-10
e, wfn = energy('scf', return_wfn=True)
$(density_at_points "$name")
INPUT
  psi4 -n 1 "$name.py" "$name.out"
  cp "$name.rho" "$here/"
}

make_reference water_sto3g_hf_g03.psi4 sto-3g false "0 0 0" "0 0 1.79523983" \
  "1.69257101 0 -0.598406347"
make_reference water_ccpvdz_pure_hf_g03.psi4 cc-pvdz true "0 0 0.188972613" \
  "0 0.188972613 1.79523983" "1.69257101 -0.188972613 -0.598406347"
make_input water_cation_cartesian_g_psi4 1 2 uhf cartesian D F G
make_input water_pure_h_psi4 0 1 rhf spherical D F G H
make_input water_cation_rohf_psi4 1 2 rohf cartesian D
