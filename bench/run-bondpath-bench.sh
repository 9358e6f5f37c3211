#!/usr/bin/env bash
# Benchmark of bondpath (figures, not a test): per wavefunction, its counts, evaluations of rho
# + grad rho + Hessian (and of rho + grad rho alone) per second on one core, and the wall time
# of bondpath --all on one thread and on two; then the figures the engine is held to. The
# examples' decane, then HF/6-31G* decane, cholesterol and C40H82 made by Psi4 at Open Babel
# geometries: too big for the repository, they are made on demand into build/bench-molecules
# (about 40 minutes of two cores, once; tools/make-bench-molecules.sh), and skipped with a
# message where Psi4 or Open Babel is missing. Usage: bench/run-bondpath-bench.sh [--no-all]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
cmake --preset native >/dev/null
cmake --build --preset native --target bondpath_bench -j "$(nproc)" >/dev/null
source bench/bench-molecules.sh
files=()
for name in decane cholesterol c40h82; do
  file=$(bench_molecule "$name") && files+=("$file")
done
build/native/bondpath_bench "$@" examples/wavefunctions/decane.wfn "${files[@]}"
