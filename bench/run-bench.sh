#!/usr/bin/env bash
# Benchmark of whole runs on large generated reports (not a test: figures).
# For each size: the median wall time of the native program (dialog answered
# on standard input), the median time of six `grep -c 'The point is'` passes
# over the same file (the floor for a program that reads the report six
# times), their ratio, the growth from 1e6 to 2e6 points, and the peak
# resident memory against the size of the eleven arrays. Repetitions go
# round all sizes in turn, so a slow spell of the machine hits every size.
# Usage: bench/run-bench.sh [repetitions] [--lean]
set -euo pipefail
bash "$(dirname "$0")/../tools/install-deps.sh" dev
top=$(cd "$(dirname "$0")/.." && pwd)
reps=${1:-5}
lean=${2:-}
work=${BENCH_DIR:-$top/build/bench}
sizes=(100000 1000000 2000000)
atoms=6
cd "$top"
cmake --preset native >/dev/null
cmake --build --preset native --target bondprofile make_report -j "$(nproc)" >/dev/null
mkdir -p "$work"

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
dir_of() { echo "$work/p$1${lean:+-lean}"; }

for points in "${sizes[@]}"; do
  dir=$(dir_of "$points")
  mkdir -p "$dir"
  [ -f "$dir/qx_pro.out" ] || build/native/tools/make_report --molecule ethene --points "$points" \
      ${lean:+--lean} --output "$dir/qx_pro.out" 2>/dev/null
  : > "$dir/.runs"; : > "$dir/.floors"
done

for ((r = 0; r < reps; r++)); do
  for points in "${sizes[@]}"; do
    dir=$(dir_of "$points")
    (cd "$dir" && printf 'C(1) C(2) H(1) H(2) H(3) H(4)\nn\n' |
       /usr/bin/time -f '%e %M' -o .time "$top/build/native/bondprofile" >/dev/null 2>&1
     cat .time >> .runs)
    start=$(date +%s.%N)
    # grep stops at the first match when its output is /dev/null: keep the count.
    for k in 1 2 3 4 5 6; do grep -c 'The point is' "$dir/qx_pro.out" > "$dir/.count"; done
    awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }' >> "$dir/.floors"
  done
done

printf '%-9s %8s %9s %9s %6s %10s %10s %9s\n' points "MB" "run s" "6xgrep s" ratio "peak MiB" "arrays MiB" "over MiB"
declare -A run_time floor_time
for points in "${sizes[@]}"; do
  dir=$(dir_of "$points")
  size=$(stat -c %s "$dir/qx_pro.out")
  t=$(awk '{print $1}' "$dir/.runs" | median)
  f=$(median < "$dir/.floors")
  peak_kib=$(awk '{print $2}' "$dir/.runs" | sort -n | tail -1)
  arrays=$(( points * 160 + atoms * 34 ))
  run_time[$points]=$t; floor_time[$points]=$f
  awk -v p="$points" -v s="$size" -v t="$t" -v f="$f" -v k="$peak_kib" -v a="$arrays" 'BEGIN {
    printf "%-9d %8.0f %9.2f %9.2f %6.2f %10.1f %10.1f %9.1f\n", p, s/1048576, t, f, t/f, k/1024, a/1048576, k/1024 - a/1048576 }'
done
awk -v a="${run_time[1000000]}" -v b="${run_time[2000000]}" -v c="${floor_time[1000000]}" \
    -v d="${floor_time[2000000]}" \
    'BEGIN { printf "growth 1e6 -> 2e6 points: run %.2f (six grep passes %.2f)\n", b/a, d/c }'
echo "targets: ratio <= 3, growth <= 2.1, over <= 16 MiB"
