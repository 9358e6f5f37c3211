#!/usr/bin/env bash
# Benchmark of bondpath --all (figures, not a test): per example wavefunction, the counts of
# critical points, the wall time of the whole run (read, search, tracing, every report and
# table) on all cores and on one (--threads 1), the ratio of the two, and the CPU time per bond.
# The median of RUNS runs (default 5) of each. Usage: bench/run-graph-bench.sh [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
cd "$top"
cmake --preset native >/dev/null
cmake --build --preset native --target bondpath -j "$(nproc)" >/dev/null
program=$top/build/native/bondpath
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Median wall and CPU (user + system) seconds of `runs` runs of bondpath --all with the given
# extra arguments: "wall cpu" (CPU to 10 ms, as /usr/bin/time gives it). On a machine that
# other work shares, wall time waits for a core and only the CPU time keeps its meaning.
median() { # file, extra arguments...
  local file=$1
  shift
  for ((k = 0; k < runs; ++k)); do
    rm -rf "$work/out"
    local start=$EPOCHREALTIME
    /usr/bin/time -f '%U %S' -o "$work/time" "$program" "$file" --all --output-dir "$work/out" "$@" \
      >"$work/log" 2>&1
    awk -v a="$start" -v b="$EPOCHREALTIME" '{ printf "%.3f %.2f\n", b - a, $1 + $2 }' "$work/time"
  done | sort -n | awk '{ w[NR] = $1; c[NR] = $2 } END { m = int((NR + 1) / 2); print w[m], c[m] }'
}

printf 'bondpath --all, median of %d runs, %d cores; times in seconds (wall, and CPU = user + system)\n' \
  "$runs" "$(nproc)"
printf '%-13s %5s %4s %4s %5s %3s %3s %3s %8s %8s %8s %8s %6s %8s\n' molecule atoms n b bonds r c sum \
  wall cpu wall-1 cpu-1 ratio "ms/bond"
for name in ethyne ethene formaldehyde water-dimer ethane cyclopropane benzene decane; do
  file=examples/wavefunctions/$name.wfn
  read -r all all_cpu <<<"$(median "$file")"
  read -r one one_cpu <<<"$(median "$file" --threads 1)"
  # The counts from the last run's Poincare-Hopf line, the bonds from its bonds.csv.
  counts=$(sed -n 's/.*Poincare-Hopf: n - b + r - c = \([0-9]*\) - \([0-9]*\) + \([0-9]*\) - \([0-9]*\) = \(-*[0-9]*\)$/\1 \2 \3 \4 \5/p' "$work/log")
  read -r n b r c sum <<<"$counts"
  bonds=$(($(wc -l <"$work/out/bonds.csv") - 1))
  atoms=$(sed -n 's/.*GAUSSIAN .* \([0-9]*\) NUCLEI.*/\1/p' "$file")
  # ratio: wall time on all cores over wall time on one; ms/bond: one core's CPU time per bond.
  printf '%-13s %5s %4s %4s %5s %3s %3s %3s %8s %8s %8s %8s %6s %8s\n' "$name" "$atoms" "$n" "$b" \
    "$bonds" "$r" "$c" "$sum" "$all" "$all_cpu" "$one" "$one_cpu" \
    "$(awk -v a="$all" -v o="$one" 'BEGIN { printf "%.2f", (o > 0 ? a / o : 0) }')" \
    "$(awk -v t="$one_cpu" -v k="$bonds" 'BEGIN { printf "%.1f", 1000 * t / k }')"
done
