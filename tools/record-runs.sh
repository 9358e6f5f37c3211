#!/usr/bin/env bash
# Records a fixed set of runs of bondprofile and bondpath (host lines, standard error, exit
# status and every output file byte for byte) into a folder, or compares two such folders.
# A refactor is checked by recording before it and after it and comparing: any difference
# in any line, status or byte shows as a diff. The runs: every report in examples/*.out
# against a few dialog answers (none, a pair, three atoms, reversed, bad names, cancel,
# --ref on the command line), reports made bad on purpose, the saved fuzz inputs, and a few
# bondpath runs.
# Usage: tools/record-runs.sh record DIR [BUILD_DIR]   (default build dir: build/native)
#        tools/record-runs.sh compare DIR_BEFORE DIR_AFTER
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  echo "usage: $0 record DIR [BUILD_DIR] | compare DIR_BEFORE DIR_AFTER" >&2
  exit 2
}

# One run in a fresh folder: the report (or none) and the arguments; stdin from a file.
# Saves stdout, stderr, the status and every file the run left (the report excepted).
run_case() {
  local out=$1 report=$2 stdin=$3
  shift 3
  local work
  work=$(mktemp -d)
  [ -n "$report" ] && cp "$report" "$work/qx_pro.out"
  mkdir -p "$out"
  (cd "$work" && timeout 60 "$@" <"$stdin" >"$out/stdout" 2>"$out/stderr")
  echo $? >"$out/status"
  mkdir -p "$out/files"
  (cd "$work" && for f in *; do
    [ -f "$f" ] && [ "$f" != qx_pro.out ] && cp "$f" "$out/files/$f"
  done)
  rm -rf "$work"
}

# The first N atom names of a report's atom table.
atom_names() {
  awk '/^ *----/ {table = 1; next} table && NF >= 9 {print $2} table && NF < 9 {exit}' "$1" |
    head -n "$2" | tr '\n' ' '
}

record() {
  local dir=$1 build=${2:-$top/build/native}
  local bp=$build/bondprofile bpath=$build/bondpath
  [ -x "$bp" ] && [ -x "$bpath" ] || { echo "no programs in $build" >&2; exit 2; }
  rm -rf "$dir"
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  local inputs
  inputs=$(mktemp -d)
  # The answers that do not depend on the report.
  printf 'none\nn\n' >"$inputs/none"
  printf '\nn\n' >"$inputs/blank"
  printf 'XX9 YY8\nn\n' >"$inputs/bad-names"
  : >"$inputs/cancel"

  for report in "$top"/examples/*.out; do
    local name two three
    name=$(basename "$report" .out)
    two=$(atom_names "$report" 2)
    three=$(atom_names "$report" 3)
    printf '%s\nn\n' "$two" >"$inputs/pair"
    printf '%s\ny\n' "$two" >"$inputs/pair-reverse"
    printf '%s\nn\n' "$three" >"$inputs/three"
    for answers in none blank pair pair-reverse three bad-names cancel; do
      run_case "$dir/$name/$answers" "$report" "$inputs/$answers" "$bp"
    done
    run_case "$dir/$name/ref-none" "$report" /dev/null "$bp" --ref none
    run_case "$dir/$name/ref-pair-reverse" "$report" /dev/null "$bp" --ref "$two" --reverse
    run_case "$dir/$name/ref-bad" "$report" /dev/null "$bp" --ref "XX9 YY8"
  done

  # Reports made bad on purpose, each from the ethene example.
  local base=$top/examples/ethene-cc.out bad=$inputs/bad
  mkdir -p "$bad"
  awk '!/^ +[0-9]+ [A-Z][a-z]?[0-9]+ +[0-9]/' "$base" >"$bad/no-atoms"
  head -n $(($(wc -l <"$base") / 2)) "$base" >"$bad/truncated"
  head -n 200 "$base" >"$bad/truncated-early"
  grep -v 'Quantities are in' "$base" >"$bad/no-units-line"
  sed 's/Quantities are in atomic units.*/Quantities are in Angstrom and e\/Ang**3/' "$base" >"$bad/angstrom"
  cat "$base" "$base" >"$bad/two-profiles"
  # The first Hessian row and the first density made unreadable: two dropped points.
  awk '/Hessian/ && !h {sub(/[0-9]\.[0-9]+/, "x.xxx"); h = 1} {print}' "$base" >"$bad/bad-hessian"
  awk '/Property/ && !p {sub(/:.*/, ": nothing"); p = 1} {print}' "$base" >"$bad/bad-density"
  : >"$bad/empty"
  for report in "$bad"/*; do
    run_case "$dir/bad/$(basename "$report")" "$report" "$inputs/none" "$bp"
  done
  run_case "$dir/bad/no-report" "" "$inputs/none" "$bp"
  run_case "$dir/bad/usage" "$base" /dev/null "$bp" --reverse
  run_case "$dir/bad/help" "" /dev/null "$bp" --help

  # The saved fuzz inputs (the dialog's two answers, one line each, then the report): the
  # corners of the reader that no example reaches (dropped points, repeated blocks, stray
  # starting points), each answered through a pipe as a script would.
  local seed k=0
  for seed in "$top"/tests/fuzz/corpus/*; do
    [ -f "$seed" ] || continue
    k=$((k + 1))
    head -n 2 "$seed" >"$inputs/seed-answers"
    tail -n +3 "$seed" >"$inputs/seed-report"
    run_case "$dir/fuzz/$(basename "$seed")" "$inputs/seed-report" "$inputs/seed-answers" "$bp"
  done

  # bondpath: reports from wavefunction files of each format.
  local wf=$top/examples/wavefunctions
  run_case "$dir/bondpath/ethene-wfn" "" /dev/null "$bpath" "$wf/ethene.wfn" C1 C2 --output out.txt
  run_case "$dir/bondpath/ethene-molden" "" /dev/null "$bpath" "$wf/ethene.molden" C1 C2 --units eang --output out.txt
  run_case "$dir/bondpath/formaldehyde" "" /dev/null "$bpath" "$wf/formaldehyde.wfn" C1 O2 --units none --output out.txt
  run_case "$dir/bondpath/water-fchk" "" /dev/null "$bpath" "$top/examples/same-calculation/water-631gs-cart.psi4.fchk" O1 H2 --output out.txt
  run_case "$dir/bondpath/bad-atom" "" /dev/null "$bpath" "$wf/ethene.wfn" C1 Q9 --output out.txt
  run_case "$dir/bondpath/help" "" /dev/null "$bpath" --help
  rm -rf "$inputs"
  echo "recorded $(find "$dir" -name status | wc -l) runs in $dir"
}

compare() {
  local a=$1 b=$2
  if diff -r "$a" "$b" >/dev/null; then
    echo "identical: $(find "$a" -name status | wc -l) runs, $(find "$a" -type f | wc -l) files"
  else
    diff -r "$a" "$b" | head -n 40
    echo "DIFFERENT"
    return 1
  fi
}

case "${1:-}" in
  record) [ $# -ge 2 ] || usage; record "$2" "${3:-}" ;;
  compare) [ $# -eq 3 ] || usage; compare "$2" "$3" ;;
  *) usage ;;
esac
