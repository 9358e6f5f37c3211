#!/usr/bin/env bash
# Benchmark of bondpath --map (figures, not a test): per example wavefunction and plane, the
# grid, the lines and the critical points of the map, and the wall time of the whole run (read,
# the molecular graph, the grid through the block evaluator, the lines, the five files) on all
# cores and on one (--threads 1), with the CPU time (user + system) of each. The median of RUNS
# runs (default 5) of each. Ethyne is left out: its four atoms lie on one line, in no plane.
# Usage: bench/run-map-bench.sh [RUNS] [RESOLUTION]   (default 5 runs, 200 nodes)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
resolution=${2:-200}
cd "$top"
cmake --preset native >/dev/null
cmake --build --preset native --target bondpath -j "$(nproc)" >/dev/null
program=$top/build/native/bondpath
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Median "wall cpu" seconds of `runs` runs of bondpath --map with the given arguments.
median() { # file, atoms, extra arguments...
  local file=$1 atoms=$2
  shift 2
  for ((k = 0; k < runs; ++k)); do
    rm -rf "$work/out"
    local start=$EPOCHREALTIME
    /usr/bin/time -f '%U %S' -o "$work/time" "$program" "$file" --map "$atoms" \
      --map-resolution "$resolution" --output-dir "$work/out" "$@" >"$work/log" 2>&1
    awk -v a="$start" -v b="$EPOCHREALTIME" '{ printf "%.3f %.2f\n", b - a, $1 + $2 }' "$work/time"
  done | sort -n | awk '{ w[NR] = $1; c[NR] = $2 } END { m = int((NR + 1) / 2); print w[m], c[m] }'
}

printf 'bondpath --map, %s nodes along the longer side, median of %d runs, %d cores; seconds\n' \
  "$resolution" "$runs" "$(nproc)"
printf '%-13s %-9s %9s %6s %5s %6s %5s %7s %7s %7s %7s\n' molecule plane grid points paths traces \
  bonds wall cpu wall-1 cpu-1
while read -r name atoms; do
  file=examples/wavefunctions/$name.wfn
  read -r all all_cpu <<<"$(median "$file" "$atoms")"
  read -r one one_cpu <<<"$(median "$file" "$atoms" --threads 1)"
  # The counts from the last run's line: "N x M nodes, P critical points ..., G gradient paths,
  # S surface traces, B bond paths".
  read -r nx ny cps paths traces bonds < <(sed -n 's/.*: \([0-9]*\) x \([0-9]*\) nodes, \([0-9]*\) critical points in the plane, \([0-9]*\) gradient paths, \([0-9]*\) surface traces, \([0-9]*\) bond paths.*/\1 \2 \3 \4 \5 \6/p' "$work/log")
  printf '%-13s %-9s %9s %6s %5s %6s %5s %7s %7s %7s %7s\n' "$name" "$atoms" "${nx}x$ny" "$cps" \
    "$paths" "$traces" "$bonds" "$all" "$all_cpu" "$one" "$one_cpu"
done <<'PLANES'
ethene C1,C2,H3
formaldehyde O2,C1,H3
water-dimer O1,H2,O4
ethane C1,C2,H3
cyclopropane C1,C2,C3
benzene C1,C3,C5
decane C1,C2,C3
PLANES
