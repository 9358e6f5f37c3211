#!/usr/bin/env bash
# Benchmark of bondpath-batch (figures, not a test): the example wavefunctions copied under 20
# names, run one after another by a plain shell loop of "bondpath FILE --all --threads 1", and
# by bondpath-batch with one job and with one job per core. Prints each round's wall times, the
# best of each and the ratio of the batch to the loop, with the load of the machine, which
# counts on a shared one. Usage: bench/run-batch-bench.sh [ROUNDS] [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
build=$(realpath "${2:-$top/build/native}")
export BONDPATH=$build/bondpath
[ -x "$BONDPATH" ] || { echo "no $BONDPATH: build bondpath first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/files"
examples=("$top"/examples/wavefunctions/*.wfn "$top"/examples/wavefunctions/*.molden)
for i in $(seq 0 19); do
  f=${examples[i % ${#examples[@]}]}
  cp "$f" "$work/files/$(printf 'm%02d-%s' "$i" "${f##*/}")"
done

seconds() { # command...: its wall time in seconds
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}
loop() {
  for f in "$work"/files/*; do "$BONDPATH" "$f" --all --threads 1 --output-dir "$work/loop/${f##*/}"; done
}
batch() { "$top/tools/bondpath-batch" --jobs "$1" --output-dir "$work/batch" "$work/files"; }

printf 'cores %s; load before: %s\n' "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf 'round  loop_s  batch1_s  batch%s_s\n' "$(nproc)"
for r in $(seq "$rounds"); do
  rm -rf "$work/loop" "$work/batch"
  l=$(seconds loop)
  rm -rf "$work/batch"
  b1=$(seconds batch 1)
  rm -rf "$work/batch"
  bn=$(seconds batch "$(nproc)")
  printf '%5d  %6s  %8s  %8s\n' "$r" "$l" "$b1" "$bn" | tee -a "$work/times"
done
printf 'load after: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
awk 'NR == 1 || $2 < l { l = $2 } NR == 1 || $3 < b1 { b1 = $3 } NR == 1 || $4 < bn { bn = $4 }
     END { printf "best: loop %.3f s, batch --jobs 1 %.3f s, batch on every core %.3f s: %.2f of the loop\n", l, b1, bn, bn / l }' \
  "$work/times"
