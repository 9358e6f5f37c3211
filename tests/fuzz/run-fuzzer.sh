#!/usr/bin/env bash
# A fuzzing session: builds the libFuzzer target, seeds it from the examples
# and the test fixtures, and fuzzes for the given seconds (default 300).
# New crashes land in tests/fuzz/findings/; keep each fixed one in corpus/.
set -euo pipefail
bash "$(dirname "$0")/../../tools/install-deps.sh" dev
top=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-300}
cd "$top"
cmake --preset campaign >/dev/null && cmake --build --preset campaign --target fuzz_run -j "$(nproc)"
cmake --preset native >/dev/null && cmake --build --preset native --target make_seeds -j "$(nproc)"
# The growing corpus stays in build/campaign/corpus, so later sessions go on.
work=$(mktemp -d)
corpus="$top/build/campaign/corpus"  # absolute: the target works in a folder of its own
mkdir -p "$work/seeds" "$corpus" tests/fuzz/findings
build/native/tests/make_seeds "$work/seeds"
for f in examples/*.out; do
  [ -f "$f" ] && { printf '\nn\n'; head -c 200000 "$f"; } > "$work/seeds/$(basename "$f")"
done
cp tests/fuzz/corpus/* "$work/seeds/" 2>/dev/null || true
build/campaign/fuzz_run "$corpus" "$work/seeds" -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=4096 -max_len=65536 -artifact_prefix="$top/tests/fuzz/findings/" -print_final_stats=1
rm -rf "$work"
