#!/usr/bin/env bash
# Remakes ibuprofen-sto3g.molden (Debian's psi4 1.3.2): ibuprofen, C13H18O2, 33 atoms, RHF/STO-3G,
# occupied orbitals only, at the geometry that Open Babel 3.1.1 built from the SMILES
# CC(C)Cc1ccc(cc1)C(C)C(O)=O (obabel --gen3d -h; its builder starts from a random conformer, so
# the geometry is kept here). A long molecule, about 12 Angstrom from end to end: graph.html
# must open with all of it on the canvas (tests/plot/test_graph_page.sh). The minimal basis
# keeps the file small; the page depends on the geometry and the graph, which HF/6-31G* at this
# geometry gives alike (33 bonds, one ring point, the same view).
# Usage: tests/wavefunction/psi4/make-ibuprofen.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../tools/make-common.sh"  # need, scratch_folder, one thread
need psi4 psi4
scratch_folder make-ibuprofen
work=$scratch

cat > ibuprofen.py <<'INPUT'
memory 1 gb
molecule {
0 1
C          3.00249       -0.62378        3.56537
C          2.43465       -1.37613        2.35958
C          0.90993       -1.23210        2.33154
C          3.03297       -0.87450        1.02832
C          4.53432       -1.02311        0.91496
C          5.14512       -2.27969        0.97188
C          6.53526       -2.40355        0.89548
C          7.34820       -1.26816        0.74809
C          6.72896       -0.01226        0.64478
C          5.34060        0.10731        0.73581
C          8.86485       -1.41181        0.71965
C          9.44725       -0.87268       -0.59185
C          9.61660       -0.79535        1.90419
O          8.87174       -0.31978        2.92037
O         10.84128       -0.76768        1.95980
H          2.54907       -0.98533        4.49486
H          2.80965        0.45141        3.49168
H          4.08335       -0.77156        3.65632
H          2.66671       -2.44002        2.49041
H          0.60824       -0.22748        2.01548
H          0.47508       -1.41850        3.31925
H          0.46929       -1.95187        1.63328
H          2.76081        0.18012        0.88930
H          2.57647       -1.41452        0.18864
H          4.54051       -3.18002        1.08064
H          6.97606       -3.39529        0.95776
H          7.32165        0.89119        0.51519
H          4.89213        1.09741        0.67113
H          9.09971       -2.48546        0.76713
H          9.23327        0.19359       -0.72585
H          9.03481       -1.40999       -1.45355
H         10.53634       -0.98527       -0.61878
H          7.90582       -0.41844        2.81442
symmetry c1
no_reorient
no_com
}
set basis sto-3g
set scf_type pk
e, wfn = energy('scf', return_wfn=True)
molden(wfn, 'ibuprofen-sto3g.molden', dovirtual=False)
INPUT

psi4 -n 1 ibuprofen.py ibuprofen.out >ibuprofen.err 2>&1 || { tail -20 ibuprofen.out ibuprofen.err >&2; exit 1; }
cp ibuprofen-sto3g.molden "$here/"
