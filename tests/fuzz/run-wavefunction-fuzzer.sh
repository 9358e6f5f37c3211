#!/usr/bin/env bash
# A fuzzing session over the wavefunction readers: builds the libFuzzer target,
# seeds it from every real file at hand (make-wavefunction-seeds.sh: each under every
# reader-selecting first byte that reads it) and the saved corpus, and fuzzes for the given
# seconds (default 300) on the given number of jobs (default 1). New crashes land in
# tests/fuzz/findings/; keep each fixed one in tests/fuzz/wavefunction-corpus/ (or fchk-corpus/
# for formatted checkpoints), which make test replays. Long campaigns: run-campaign.sh.
set -euo pipefail
bash "$(dirname "$0")/../../tools/install-deps.sh" dev
top=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-300}
jobs=${2:-1}
cd "$top"
cmake --preset campaign >/dev/null && cmake --build --preset campaign --target fuzz_wavefunction -j "$(nproc)"
work=$(mktemp -d)
corpus="$top/build/campaign/wavefunction-corpus"  # absolute: the workers start elsewhere
mkdir -p "$work/seeds" "$corpus" tests/fuzz/findings
bash tests/fuzz/make-wavefunction-seeds.sh reader "$work/seeds"
cp tests/fuzz/wavefunction-corpus/* tests/fuzz/fchk-corpus/* "$work/seeds/" 2>/dev/null || true
parallel=()
[ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")
# Parallel workers log to fuzz-N.log in the current folder: keep those in the build tree.
cd build/campaign
./fuzz_wavefunction "$corpus" "$work/seeds" -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=4096 -max_len=204800 "${parallel[@]}" \
  -artifact_prefix="$top/tests/fuzz/findings/" -print_final_stats=1
rm -rf "$work"
