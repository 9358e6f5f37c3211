#!/usr/bin/env bash
# Makes he_even_tempered_dfmp2_psi4.fchk: helium at DF-MP2 (Psi4 1.3.2's gradient, which stores
# the relaxed MP2 density as "Total CC Density") in an even-tempered basis of 24 s and 11
# Cartesian p primitives, exponents 0.05 x 1.5^k, each its own shell. The basis is near
# dependent (smallest overlap eigenvalue 1.5e-8, kept: s_tolerance 1e-14), as diffuse sets make
# real ones, so the weakly occupied natural orbitals of the MP2 density have large, cancelling
# coefficients: printed in %16.8E, as Gaussian prints the natural orbitals of a .wfn, their
# overlaps are off by more than 1e-6 from the rounding alone (the tests print them so).
# Needs Debian's psi4 (1.3.2). Usage: tests/wavefunction/fchk/make-even-tempered-file.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../tools/make-common.sh"  # need, scratch_folder, one thread
need psi4 psi4
scratch_folder make-even-tempered-file
work=$scratch

shells=$(awk 'BEGIN {
  for (k = 0; k < 24; k++) printf "S 1 1.00\n  %.16e 1.0\n", 0.05 * 1.5 ^ k
  for (k = 0; k < 11; k++) printf "P 1 1.00\n  %.16e 1.0\n", 0.05 * 1.5 ^ k
}')
cat > he.py <<INPUT
memory 1 gb
molecule {
0 1
He 0 0 0
symmetry c1
no_reorient
no_com
}
basis {
assign He even_tempered
[ even_tempered ]
cartesian
****
He 0
$shells
****
}
set df_basis_scf def2-qzvpp-jkfit
set df_basis_mp2 aug-cc-pv5z-ri
set s_tolerance 1e-14
set scf_type df
set mp2_type df
set e_convergence 1e-10
set d_convergence 1e-10
g, wfn = gradient('mp2', return_wfn=True)
fchk(wfn, 'he_even_tempered_dfmp2_psi4.fchk')
INPUT
psi4 -n 1 he.py he.out >he.err 2>&1 || { tail -20 he.out he.err >&2; exit 1; }
grep -q "Minimum eigenvalue in the overlap matrix is 1.5" he.out
cp he_even_tempered_dfmp2_psi4.fchk "$here/"
