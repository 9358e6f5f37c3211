#!/usr/bin/env bash
# The cluster recipe without a cluster: bondpath-batch-slurm's chunks of a list (dry runs: every
# line in exactly one task, in order, blank lines not counted), then two tasks run for real as
# Slurm would start them, and bondpath-batch --merge of their folders equals one run over the
# whole list; --merge refuses folders it cannot join.
# Usage: test_bondpath_batch_slurm.sh BONDPATH TOOLS_DIR WAVEFUNCTIONS_DIR
set -u
bondpath=$(realpath "$1") tools=$(realpath "$2") wavefunctions=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=../check.sh
. "$(dirname "$0")/../check.sh"
cd "$work" || exit 1
export BONDPATH=$bondpath BONDPATH_BATCH=$tools/bondpath-batch
slurm=$tools/bondpath-batch-slurm batch=$tools/bondpath-batch

# ---- chunking, by dry runs: 7 files, 3 a task, blank lines and a CR LF line between ----
printf 'a.wfn\n\nb.fchk\nc d.molden\r\nd.wfx\n\n\ne.wfn\nf.wfn\ng.fchk\n' >dry.list
check "--tasks: the range for sbatch --array" test "$("$slurm" --tasks dry.list 3)" = 0-2
: >chunks
for task in 0 1 2; do
  out=$(SLURM_CPUS_PER_TASK=6 "$slurm" --dry-run "$task" --timeout 30m dry.list 3 results -- --step 0.1)
  check "task $task: its own folder and list" \
    grep -q -- "--output-dir results/chunk-000$task @results/lists/chunk-000$task.list -- --step 0.1\$" <<<"$(head -n 1 <<<"$out")"
  check "task $task: one job per CPU of the task, the time limit passed on" \
    grep -q -- "--jobs 6 --timeout 30m " <<<"$(head -n 1 <<<"$out")"
  tail -n +2 <<<"$out" | tee -a chunks | wc -l >count
  check "task $task: at most 3 files" test "$(cat count)" -le 3
done
check "the chunks together: every file once, in order" \
  test "$(tr '\n' '|' <chunks)" = "a.wfn|b.fchk|c d.molden|d.wfx|e.wfn|f.wfn|g.fchk|"
check "a dry run writes nothing" test ! -e results
msg=$("$slurm" --dry-run 3 dry.list 3 results 2>&1)
check "a task past the list: exit 2" test $? = 2
check "a task past the list: says so" grep -q 'task 3 has no files: dry.list names 7, 3 a task' <<<"$msg"
msg=$(SLURM_ARRAY_TASK_ID='' "$slurm" dry.list 3 results 2>&1)
check "no task number: exit 2" test $? = 2

# ---- two tasks run as Slurm would start them, then merged ----
# Relative paths, as the README's recipe lists them: they name the molecules.
mkdir -p data/a data/b
cp "$wavefunctions/ethene.wfn" "$wavefunctions/ethyne.wfn" data/a/
cp "$wavefunctions/ethene.wfn" "$wavefunctions/formaldehyde.molden" data/b/
head -n 12 "$wavefunctions/ethane.wfn" >data/broken.wfn
cp "$wavefunctions/water-dimer.wfn" data/
printf './data/a/ethene.wfn\ndata/broken.wfn\ndata/a/ethyne.wfn\ndata/b/ethene.wfn\ndata/b/formaldehyde.molden\ndata/water-dimer.wfn\n' >list
check "--tasks: two tasks of 3" test "$("$slurm" --tasks list 3)" = 0-1
for task in 0 1; do
  SLURM_ARRAY_TASK_ID=$task SLURM_CPUS_PER_TASK=2 "$slurm" list 3 results 2>/dev/null
  check "task $task: exit 1 where its chunk holds the broken file, else 0" test $? = "$([ $task = 0 ] && echo 1 || echo 0)"
done
"$batch" --output-dir whole @list 2>/dev/null
msg=$("$batch" --merge --output-dir results/all results/chunk-*/ 2>&1)
check "--merge: exit 1, a file failed" test $? = 1
check "--merge: the counts" grep -q '2 folders merged into results/all: 20 bonds, 1 failed (failures.csv says why)' <<<"$msg"
check "the molecules named by their relative paths" grep -q '^\./data/a/ethene\.wfn,data/a/ethene\.wfn,C1-C2,' results/all/all-bonds.csv
same_tables() { # folder, folder
  cmp -s "$1/all-bonds.csv" "$2/all-bonds.csv" && cmp -s "$1/all-critical-points.csv" "$2/all-critical-points.csv" &&
    cmp -s "$1/molecules.csv" "$2/molecules.csv" && cmp -s "$1/failures.csv" "$2/failures.csv"
}
check "--merge of the two chunks: the tables of the whole list" same_tables whole results/all
"$batch" --merge --output-dir results/all results/chunk-*/ 2>/dev/null
check "--merge into its own earlier output: the same tables" cmp -s whole/all-bonds.csv results/all/all-bonds.csv

# ---- folders --merge refuses ----
mkdir -p unfinished
echo x >unfinished/notes.txt
"$batch" --output-dir other-step "$wavefunctions/ethene.wfn" -- --step 0.1 2>/dev/null
while IFS='|' read -r what status message args; do
  eval "set -- $args"
  msg=$("$batch" --merge "$@" 2>&1)
  check "--merge, $what: exit $status" test $? = "$status"
  check "--merge, $what: message" grep -qF -- "$message" <<<"$msg"
done <<EOF
a folder named twice|2|a folder is named twice|--output-dir m1 results/chunk-0000 results/chunk-0000/
a molecule in two folders|1|data/a/ethene.wfn is in whole/all-bonds.csv and in results/chunk-0000/all-bonds.csv|--output-dir results/all whole results/chunk-0000
no finished run|1|unfinished holds no finished bondpath-batch run|--output-dir m3 unfinished
other bondpath options|1|bondpath-batch: other-step and whole were made with other bondpath options or another bondpath: other-step with the bondpath options --step 0.1, whole with no bondpath options|--output-dir m4 whole other-step
the output among the inputs|2|the output folder whole is one of the folders to merge|--output-dir whole whole
EOF
check "a refused merge leaves the earlier tables as they were" same_tables whole results/all

finish
