#!/usr/bin/env bash
# Benchmark of the formatted checkpoint reader (figures, not a test): reading a Psi4 file of
# about 1 MB (naphthalene, RHF/cc-pVDZ with Cartesian d: 190 basis functions), as it stands and
# with its SCF density relabelled MP2 (natural orbitals from the density matrix). The file is
# made once with Debian's psi4 and kept in build/bench/. Usage: bench/run-fchk-bench.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash tools/install-deps.sh
cmake --preset native >/dev/null
cmake --build --preset native --target fchk_bench -j "$(nproc)" >/dev/null
mkdir -p build/bench
file=build/bench/naphthalene_ccpvdz_psi4.fchk
if [ ! -s "$file" ]; then
  work=$(mktemp -d)
  cat > "$work/naphthalene.py" <<'INPUT'
memory 1 gb
molecule {
0 1
C  0.0000  0.7076  0.0000
C  0.0000 -0.7076  0.0000
C  1.2376  1.3960  0.0000
C  1.2376 -1.3960  0.0000
C -1.2376  1.3960  0.0000
C -1.2376 -1.3960  0.0000
C  2.4250  0.7062  0.0000
C  2.4250 -0.7062  0.0000
C -2.4250  0.7062  0.0000
C -2.4250 -0.7062  0.0000
H  1.2406  2.4822  0.0000
H  1.2406 -2.4822  0.0000
H -1.2406  2.4822  0.0000
H -1.2406 -2.4822  0.0000
H  3.3703  1.2440  0.0000
H  3.3703 -1.2440  0.0000
H -3.3703  1.2440  0.0000
H -3.3703 -1.2440  0.0000
symmetry c1
}
set basis cc-pvdz
set puream false
set scf_type df
e, wfn = energy('scf', return_wfn=True)
fchk(wfn, 'naphthalene.fchk')
INPUT
  (cd "$work" && psi4 -n "$(nproc)" naphthalene.py naphthalene.out)
  cp "$work/naphthalene.fchk" "$file"
  rm -rf "$work"
fi
sed 's/^Total SCF Density /Total MP2 Density /' "$file" > build/bench/naphthalene_mp2_label.fchk
build/native/fchk_bench "$file" build/bench/naphthalene_mp2_label.fchk
