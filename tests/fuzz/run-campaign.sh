#!/usr/bin/env bash
# A fuzzing campaign of one wavefunction target up to a number of executions, in sessions that
# can be stopped and resumed: the working corpus stays in build/campaign/campaign-TARGET/ between
# runs of this script, and the count of executions in the ledger tests/fuzz/campaigns/TARGET.log,
# which is committed, so that a campaign goes on in a fresh checkout (with the kept corpus as
# its start). Seeds come from every real file at
# hand (make-wavefunction-seeds.sh) and the kept corpus. One process on one core, niced; more
# runs of the script for the same target may go on beside it, a core each (they share the
# working corpus, each adds its own ledger lines, and the merge is done by one at a time). A
# finding stops the campaign (it lands in tests/fuzz/findings/); fix it, keep it as a corpus
# input or a test, and run the script again to go on. When the count is reached, the working
# corpus, the seeds and the kept corpus are merged into a fresh minimal corpus that replaces
# the kept one, without the inputs that hold text of ../shared/other-programs/ (those files
# stay outside the repository; the tests replay them from there) and without inputs larger
# than 32 kB (whole real files and their mutations: the tests replay the files).
#   tests/fuzz/run-campaign.sh reader|run EXECUTIONS [SECONDS-PER-SESSION [SESSIONS]]
#   tests/fuzz/run-campaign.sh reader|run merge      (merge now, whatever the count)
#     reader: fuzz_wavefunction, kept corpus tests/fuzz/wavefunction-corpus/
#     run:    fuzz_bondpath, kept corpus tests/fuzz/bondpath-corpus/
#   SESSIONS (default: as many as it takes) stops the script after that many sessions.
# Every session appends a line to the ledger: its date, the commit it fuzzed (with + when the
# tree had changes), its executions, seconds, edges (cov), features (ft) and corpus size. The
# count is the sum of the ledger's executions.
set -euo pipefail
# The whole script is one block, read before any of it runs: a campaign runs for hours, and bash
# reads a script as it goes, so an edit or a checkout of this file meanwhile would otherwise
# have it go on at the wrong place.
{

target=${1:?reader or run}
wanted=${2:?executions, e.g. 10000000}
session=${3:-1800}
sessions=${4:-0}
case $target in
  reader) binary=fuzz_wavefunction kept=wavefunction-corpus ;;
  run) binary=fuzz_bondpath kept=bondpath-corpus ;;
  *) echo "unknown target '$target': reader or run" >&2; exit 2 ;;
esac
merge_now=0
if [ "$wanted" = merge ]; then merge_now=1; wanted=0; fi
wanted=$(awk -v n="$wanted" 'BEGIN { printf "%d", n }')  # 1e7 as well as 10000000
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"
bash tools/install-deps.sh dev
cmake --preset campaign >/dev/null && nice cmake --build --preset campaign --target "$binary" -j 1

work=$top/build/campaign/campaign-$target
mkdir -p "$work/corpus" "$work/seeds" tests/fuzz/findings "tests/fuzz/$kept"
# The campaign runs its own copy of the target: builds of the tree, and another run of this
# script with its own copy, may go on meanwhile.
fuzzer=$work/$binary.$$
cp "$top/build/campaign/$binary" "$fuzzer"
trap 'rm -f "$fuzzer"' EXIT
ledger=$top/tests/fuzz/campaigns/$target.log
mkdir -p "$(dirname "$ledger")"
touch "$ledger"
executions() { awk '$3 == "executions" { n += $4 } END { printf "%d", n }' "$ledger"; }
commit=$(git rev-parse --short HEAD)
git diff --quiet HEAD -- . ':!tests/fuzz/campaigns' || commit=$commit+
if [ -z "$(ls -A "$work/seeds")" ]; then
  bash tests/fuzz/make-wavefunction-seeds.sh "$target" "$work/seeds"
fi

# Inputs up to 200 kB: whole real files fit. Each input's evaluations of the density are
# bounded by the target, so the timeout finds only loops that do not evaluate it. libFuzzer
# times an input by the wall clock: on a machine busy with other work a lowly niced campaign
# waits for the processor long enough to report inputs of a second as hangs, so the campaign
# runs at nice 5 and gives an input 120 s.
niceness=5
options=(-max_len=204800 -timeout=120 -rss_limit_mb=4096 -print_final_stats=1
  -artifact_prefix="$top/tests/fuzz/findings/")

count=0
while [ "$merge_now" = 0 ]; do
  done_so_far=$(executions)
  [ "$done_so_far" -ge "$wanted" ] && break
  if [ "$sessions" -gt 0 ] && [ "$count" -ge "$sessions" ]; then
    echo "$binary: $done_so_far of $wanted executions; run the script again to go on" >&2
    exit 0
  fi
  count=$((count + 1))
  left=$((wanted - done_so_far))
  log=$work/session-$(date +%Y%m%d-%H%M%S).log
  echo "$binary: $done_so_far of $wanted executions; a session of up to ${session}s" >&2
  status=0
  (cd "$work" && nice -n "$niceness" "$fuzzer" "$work/corpus" "$work/seeds" "$top/tests/fuzz/$kept" \
    -runs="$left" -max_total_time="$session" "${options[@]}") > "$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  line=$(grep -E '^#[0-9]+' "$log" | tail -1)
  echo "$(date -u +%FT%TZ) $commit executions ${runs:-0} seconds $(sed -n 's/^Done [0-9]* runs in \([0-9]*\).*/\1/p' "$log") $line" \
    >> "$ledger"
  if [ "$status" -ne 0 ]; then
    echo "$binary stopped (status $status), see $log:" >&2
    grep -E 'ERROR|SUMMARY|invariant broken|Test unit written' "$log" | head -5 >&2
    exit 1
  fi
done

exec 9> "$work/merge.lock"
flock 9
echo "$binary: $(executions) executions; merging the corpus" >&2
fresh=$(mktemp -d "$work/merged.XXXXXX")
(cd "$work" && nice -n "$niceness" "$fuzzer" -merge=1 "$fresh" "$top/tests/fuzz/$kept" "$work/corpus" "$work/seeds" \
  -max_len=204800 -timeout=120 -rss_limit_mb=4096) > "$work/merge.log" 2>&1
# Lines of 30 characters or more that other programs' files hold and the repository's own
# files do not: an input with one of them carries text of those files.
others=$top/../shared/other-programs
if [ -d "$others" ]; then
  own=$(mktemp)
  find "$top/examples" "$top/tests/wavefunction" -type f -exec cat {} + | sort -u > "$own"
  cat "$others"/* | awk 'length >= 30' | sort -u | comm -23 - "$own" > "$work/foreign-lines"
  rm -f "$own"
  dropped=0
  for f in "$fresh"/*; do
    if grep -a -F -x -q -f "$work/foreign-lines" "$f"; then rm "$f"; dropped=$((dropped + 1)); fi
  done
  echo "left out $dropped inputs that hold text of $others" >&2
fi
# Lean: inputs of up to 32 kB. The larger ones are real files and their mutations; the files
# themselves are replayed by the tests (fuzz_*_replay of the examples and other programs).
large=$(find "$fresh" -type f -size +32k | wc -l)
find "$fresh" -type f -size +32k -delete
echo "left out $large inputs of more than 32 kB" >&2
rm -rf "tests/fuzz/$kept"
mv "$fresh" "tests/fuzz/$kept"
chmod 755 "tests/fuzz/$kept"
echo "tests/fuzz/$kept: $(ls "tests/fuzz/$kept" | wc -l) inputs, $(du -sh "tests/fuzz/$kept" | cut -f1)" >&2
exit
}
