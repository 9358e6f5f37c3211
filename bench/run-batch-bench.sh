#!/usr/bin/env bash
# Benchmark of bondpath-batch (figures, not a test): 20 wavefunction files, run one after another
# by a plain shell loop of "bondpath FILE --all --threads 1", and by bondpath-batch with one job
# and with one job per core. The files are the example wavefunctions copied under 20 names, or
# one of them 20 times (a larger molecule shows what the batch costs beside the work). Prints
# each round's wall and CPU times, the best and the median wall time of each and their ratios,
# with the load of the machine, which counts on a shared one.
# Usage: bench/run-batch-bench.sh [ROUNDS] [BUILD_DIR] [EXAMPLE]   (EXAMPLE: decane.wfn, say)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
build=$(realpath "${2:-$top/build/native}")
export BONDPATH=$build/bondpath
[ -x "$BONDPATH" ] || { echo "no $BONDPATH: build bondpath first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/files"
if [ -n "${3:-}" ]; then
  examples=("$top/examples/wavefunctions/$3")
  [ -f "${examples[0]}" ] || { echo "no example ${examples[0]}" >&2; exit 1; }
else
  examples=("$top"/examples/wavefunctions/*.wfn "$top"/examples/wavefunctions/*.molden)
fi
for i in $(seq 0 19); do
  f=${examples[i % ${#examples[@]}]}
  cp "$f" "$work/files/$(printf 'm%02d-%s' "$i" "${f##*/}")"
done

# Wall and CPU seconds (user + system, of every process it starts) of a command, one line.
measure() {
  local TIMEFORMAT='%R %U %S'
  { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ printf "%.3f %.3f", $1, $2 + $3 }'
}
loop() {
  for f in "$work"/files/*; do "$BONDPATH" "$f" --all --threads 1 --output-dir "$work/loop/${f##*/}"; done
}
batch() { "$top/tools/bondpath-batch" --jobs "$1" --output-dir "$work/batch" "$work/files"; }

printf 'cores %s; load before: %s\n' "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf 'round  loop wall/cpu s  batch --jobs 1  batch --jobs %s\n' "$(nproc)"
for r in $(seq "$rounds"); do
  rm -rf "$work/loop" "$work/batch"
  l=$(measure loop)
  rm -rf "$work/batch"
  b1=$(measure batch 1)
  rm -rf "$work/batch"
  bn=$(measure batch "$(nproc)")
  printf '%5d  %s  %s  %s\n' "$r" "$l" "$b1" "$bn" | tee -a "$work/times"
done
printf 'load after: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
# Best and median wall times of each column.
awk '{ l[NR] = $2; b1[NR] = $4; bn[NR] = $6 }
     function best(a,    i, m) { m = a[1]; for (i in a) if (a[i] < m) m = a[i]; return m }
     function median(a,    i, j, t, n) { n = NR; for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
                                         return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
     END {
       printf "best wall: loop %.3f s, batch --jobs 1 %.3f s, batch on every core %.3f s: %.2f of the loop, %.2f of --jobs 1\n", best(l), best(b1), best(bn), best(bn) / best(l), best(bn) / best(b1)
       printf "median wall: loop %.3f s, batch --jobs 1 %.3f s, batch on every core %.3f s: %.2f of the loop, %.2f of --jobs 1\n", median(l), median(b1), median(bn), median(bn) / median(l), median(bn) / median(b1)
     }' "$work/times"
