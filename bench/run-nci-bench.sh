#!/usr/bin/env bash
# Benchmark of bondpath --nci (figures, not a test): for the water dimer, benzene and decane of
# the examples at 0.1 bohr, the grid's points, the points evaluated and the bricks of the empty
# corners left out, the seconds of the grid alone (as the run's line states them) and of the
# whole run (read, grid, molecular graph, the two cubes, nci.dat and nci.html), on all cores
# and on one (--threads 1). The median of RUNS runs (default 3) of each.
# Usage: bench/run-nci-bench.sh [RUNS] [NAME...]   (default names: water-dimer benzene decane)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
shift || true
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(water-dimer benzene decane)
cd "$top"
cmake --preset native >/dev/null
cmake --build --preset native --target bondpath -j "$(nproc)" >/dev/null
program=$top/build/native/bondpath
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "grid-seconds wall-seconds" of the median run (by wall time) with the given extra arguments.
median() { # file, extra arguments...
  local file=$1
  shift
  for ((k = 0; k < runs; ++k)); do
    rm -rf "$work/out"
    local start=$EPOCHREALTIME
    "$program" "$file" --nci --output-dir "$work/out" "$@" >"$work/log" 2>&1
    local grid
    grid=$(sed -n 's/.*) in \([0-9.]*\) s on .*/\1/p' "$work/log")
    awk -v a="$start" -v b="$EPOCHREALTIME" -v g="$grid" 'BEGIN { printf "%.3f %s\n", b - a, g }'
  done | sort -n | awk '{ w[NR] = $1; g[NR] = $2 } END { m = int((NR + 1) / 2); print g[m], w[m] }'
}

printf '%-12s %10s %10s %8s %10s %10s %10s %10s\n' molecule points evaluated empty% \
  grid-all-s run-all-s grid-1-s run-1-s
for name in "${names[@]}"; do
  file=examples/wavefunctions/$name.wfn
  [ -f "$file" ] || { echo "no $file" >&2; continue; }
  "$program" "$file" --nci --output-dir "$work/out" >"$work/log" 2>&1
  read -r nx ny nz evaluated empty bricks < <(sed -n \
    's/.*grid of \([0-9]*\) x \([0-9]*\) x \([0-9]*\) points.*(\([0-9]*\) evaluated; \([0-9]*\) of \([0-9]*\) bricks.*/\1 \2 \3 \4 \5 \6/p' \
    "$work/log")
  read -r grid_all run_all < <(median "$file")
  read -r grid_one run_one < <(median "$file" --threads 1)
  printf '%-12s %10d %10d %8.1f %10s %10s %10s %10s\n' "$name" $((nx * ny * nz)) "$evaluated" \
    "$(awk -v e="$empty" -v b="$bricks" 'BEGIN { print 100 * e / b }')" "$grid_all" "$run_all" \
    "$grid_one" "$run_one"
done
echo "cores: $(nproc); load average: $(cut -d' ' -f1-3 /proc/loadavg)"
