#!/usr/bin/env bash
# Makes formatted checkpoints of Psi4 1.3.2's MP2 gradients, which hold more than one density
# and do not all agree with their orbitals:
#   NAME_dfmp2_psi4.fchk    DF-MP2 (mp2_type df): the "MO coefficients" are not the SCF
#                           orbitals (their "orbital energies" are about 1e-5 and 2 C C^T is
#                           not the file's Total SCF Density); the MP2 density is stored as
#                           "Total CC Density"
#   NAME_convmp2_psi4.fchk  conventional MP2 (mp2_type conv): "Total CC Density" holds the
#                           SCF density itself
# for water at MP2/6-31G* (committed beside this script) or, with "malonaldehyde DIR", for
# malonaldehyde at its MP2/6-31G* geometry (DF-MP2 only, some 240 kB: made on demand by the
# tests, into DIR).
# Needs Debian's psi4 (1.3.2). Usage: tests/wavefunction/fchk/make-mp2-files.sh [malonaldehyde DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
molecule=${1:-water}
target=$(cd "${2:-$here}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

case $molecule in
  water)
    geometry='O  0.00000  0.10000  0.11730
H  0.05000  0.75720 -0.46920
H -0.03000 -0.75720 -0.44920'
    kinds='df conv' ;;
  malonaldehyde)  # optimised with Psi4 at DF-MP2/6-31G*
    geometry='O  -1.281879  -0.878056  0.0
C  -1.248081   0.369420  0.0
C  -0.029367   1.137026  0.0
C   1.175774   0.502964  0.0
O   1.340922  -0.817054  0.0
H   0.421060  -1.208538  0.0
H  -2.200650   0.925029  0.0
H  -0.067037   2.219003  0.0
H   2.120188   1.041434  0.0'
    kinds='df' ;;
  *) echo "usage: $0 [malonaldehyde DIR]" >&2; exit 2 ;;
esac

for kind in $kinds; do
  name=${molecule}_${kind}mp2_psi4
  # DF-MP2 gradients need a DF-SCF reference; the conventional ones a conventional one.
  scf_type=$([ "$kind" = df ] && echo df || echo pk)
  cat > "$name.py" <<INPUT
memory 500 mb
set_num_threads(1)
molecule {
0 1
$geometry
symmetry c1
no_reorient
no_com
}
set basis 6-31g*
set scf_type $scf_type
set mp2_type $kind
set e_convergence 1e-10
set d_convergence 1e-10
g, wfn = gradient('mp2', return_wfn=True)
fchk(wfn, '$name.fchk')
INPUT
  psi4 -n 1 "$name.py" "$name.out"
  cp "$name.fchk" "$target/"
done
