#!/usr/bin/env bash
# A fuzzing session over the wavefunction readers: builds the libFuzzer target,
# seeds it from the example wavefunctions (each with a reader-selecting first byte) and the
# saved corpus, and fuzzes for the given seconds (default 300) on the given number of jobs
# (default 1). New crashes land in tests/fuzz/findings/; keep each fixed one in
# tests/fuzz/wavefunction-corpus/ (or fchk-corpus/ for formatted checkpoints), which make test
# replays.
set -euo pipefail
bash "$(dirname "$0")/../../tools/install-deps.sh" dev
top=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-300}
jobs=${2:-1}
cd "$top"
cmake --preset fuzz >/dev/null && cmake --build --preset fuzz --target fuzz_wavefunction -j "$(nproc)"
work=$(mktemp -d)
corpus="$top/build/fuzz/wavefunction-corpus"  # absolute: the workers start elsewhere
mkdir -p "$work/seeds" "$corpus" tests/fuzz/findings
for f in examples/wavefunctions/*.wfn examples/wavefunctions/*.molden; do
  # The head of each file keeps the inputs small enough for many runs a second.
  { printf '\000'; head -c 20000 "$f"; } > "$work/seeds/$(basename "$f")-0"
done
# Formatted checkpoints through both fchk selectors, and one whose SCF density is relabelled
# MP2 and one without orbitals, so that the natural-orbital path is reached from the start.
for f in tests/wavefunction/fchk/*.fchk; do
  for s in 4 5; do { printf "\\00$s"; cat "$f"; } > "$work/seeds/$(basename "$f")-$s"; done
done
rohf=tests/wavefunction/fchk/water_cation_rohf_psi4.fchk
{ printf '\004'; sed 's/^Total SCF Density /Total MP2 Density /' "$rohf"; } > "$work/seeds/rohf-mp2-4"
{ printf '\004'; awk '/^[A-Z].* MO coefficients/{skip=1; next} /^[A-Z]/{skip=0} !skip' "$rohf"; } \
  > "$work/seeds/rohf-no-orbitals-4"
cp tests/fuzz/wavefunction-corpus/* tests/fuzz/fchk-corpus/* "$work/seeds/" 2>/dev/null || true
parallel=()
[ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")
# Parallel workers log to fuzz-N.log in the current folder: keep those in the build tree.
cd build/fuzz
./fuzz_wavefunction "$corpus" "$work/seeds" -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=4096 -max_len=65536 "${parallel[@]}" \
  -artifact_prefix="$top/tests/fuzz/findings/" -print_final_stats=1
rm -rf "$work"
