#!/usr/bin/env bash
# Benchmark of the atomic basins (figures, not a test): per basin N, q, L and V(0.001), the sums
# against the electrons and the wall time, for the examples on one core and on every core, and
# for cholesterol (HF/6-31G*, the bench molecule, made on demand) the time of three of its
# basins (a carbon, the oxygen, a hydrogen), from which the whole molecule's follows.
# Usage: bench/run-basins-bench.sh [--theta N]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
cmake --preset native >/dev/null
cmake --build --preset native --target basins_bench -j "$(nproc)" >/dev/null
source bench/bench-molecules.sh
bench=build/native/basins_bench
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for file in examples/same-calculation/water-631gs-cart.nwchem.wfn \
            examples/wavefunctions/{formaldehyde,ethene,benzene}.wfn; do
  "$bench" --threads 1 "$@" "$file"
  "$bench" "$@" "$file" | tail -1 | sed 's/^/  every core: /'
done
if file=$(bench_molecule cholesterol); then
  # Basin 1 is a carbon with four neighbours, 25 the oxygen, 28 a hydrogen (0-based).
  for k in 1 25 28; do "$bench" --threads 1 --only "$k" "$@" "$file" | tail -1 | sed "s/^/  basin $k alone, one core: /"; done
fi
