#!/usr/bin/env bash
# Benchmark of the block evaluator (figures, not a test): for the bench molecules, HF/6-31G*
# decane, cholesterol and C40H82 (made on demand into build/bench-molecules by
# tools/make-bench-molecules.sh, as run-bondpath-bench.sh does), points/s of rho, of rho and its
# gradient, and of rho, gradient and Hessian on one core in blocks of a 0.1-bohr grid, by block
# size, with the share of the core's peak that the matrix products reach; the single-point
# engine's figure beside them; the points of a basin's quadrature; every core.
# Usage: bench/run-block-bench.sh [NAME...]   (default: decane cholesterol c40h82)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
cmake --preset native >/dev/null
cmake --build --preset native --target bondpath_bench -j "$(nproc)" >/dev/null
source bench/bench-molecules.sh
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(decane cholesterol c40h82)
for name in "${names[@]}"; do
  file=$(bench_molecule "$name") || continue
  echo "== $name"
  build/native/bondpath_bench --block "$file"
done
