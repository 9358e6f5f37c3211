#!/usr/bin/env bash
# bondpath-batch on a folder of six wavefunction files, one of them broken: the tables hold
# every molecule's own rows and nothing else, molecules.csv each molecule's counts and notes as
# its own run says them, the broken file is listed as failed, a second run
# starts bondpath only for what failed, a run interrupted by a signal leaves no half folder and,
# resumed, gives the same tables; a run past the time limit fails as "timed out"; usage errors.
# bondpath runs behind a shim that logs each file it is started on and, when asked, interrupts
# the batch from inside a given molecule's run, so the interruption never depends on timing.
# Usage: test_bondpath_batch.sh BONDPATH TOOLS_DIR WAVEFUNCTIONS_DIR OTHER_PROGRAMS_DIR
set -u
bondpath=$(realpath "$1") tools=$(realpath "$2") wavefunctions=$(realpath "$3") others=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=../check.sh
. "$(dirname "$0")/../check.sh"
batch=$tools/bondpath-batch
cd "$work" || exit 1

cat >"$work/shim" <<EOF
#!/usr/bin/env bash
case \$1 in --* | /dev/null) exec "$bondpath" "\$@" ;; esac
printf '%s\n' "\${1##*/}" >>"$work/calls"
if [ "\${1##*/}" = "\${SHIM_INTERRUPT_ON:-}" ]; then
  "$bondpath" "\$@" >/dev/null 2>&1 # the complete folder, which must not be kept all the same
  for _ in \$(seq 100); do [ -s "$work/batch.pid" ] && break; sleep 0.1; done
  pid=\$(cat "$work/batch.pid")
  if [ "\$SHIM_WHOM" = group ]; then kill -s "\$SHIM_SIGNAL" -- "-\$pid"; else kill -s "\$SHIM_SIGNAL" "\$pid"; fi
  exec sleep 60
fi
[ "\${1##*/}" != "\${SHIM_HANG_ON:-}" ] || exec sleep 60
exec "$bondpath" "\$@"
EOF
chmod +x "$work/shim"
export BONDPATH=$work/shim

# The folder: example files, files of other programs where present (else more examples), one
# in a subfolder, one whose name needs CSV quoting, a broken one and a file that is no
# wavefunction. The molecule names in the order bondpath-batch sorts them.
in=$work/in
mkdir -p "$in/sub"
cp "$wavefunctions/ethene.wfn" "$wavefunctions/formaldehyde.molden" "$in/"
cp "$wavefunctions/water-dimer.wfn" "$in/water dimer, HF.wfn"
head -n 12 "$wavefunctions/ethane.wfn" >"$in/broken.wfn"
echo 'not a wavefunction' >"$in/notes.txt"
if [ -f "$others/lih_cation_uhf.wfx" ] && [ -f "$others/h2o_sto3g.wfn" ]; then
  cp "$others/lih_cation_uhf.wfx" "$in/"
  cp "$others/h2o_sto3g.wfn" "$in/sub/"
  names=(broken.wfn ethene.wfn formaldehyde.molden lih_cation_uhf.wfx sub/h2o_sto3g.wfn "water dimer, HF.wfn")
else
  echo "note: no files of other programs in $others: examples stand in"
  cp "$wavefunctions/ethyne.wfn" "$in/"
  cp "$wavefunctions/ethane.molden" "$in/sub/"
  names=(broken.wfn ethene.wfn ethyne.wfn formaldehyde.molden sub/ethane.molden "water dimer, HF.wfn")
fi

# The table bondpath-batch should write, built here from the molecules' own files: the file and
# the molecule, CSV-quoted where they hold a comma, then the molecule's rows as they are. Where
# any molecule is an open shell (lih_cation_uhf.wfx), its tables end in spin_density, and so does
# the table, with an empty field in the rows of the closed shells.
expected_table() { # run folder, table of a molecule
  local name quoted_file quoted_name spin='' pad
  for name in "${names[@]}"; do
    [ -f "$1/molecules/$name/$2" ] || continue
    head -n 1 "$1/molecules/$name/$2" | grep -q ',spin_density$' && spin=,spin_density
  done
  head -n 1 "$1/molecules/ethene.wfn/$2" | sed "s/^/file,molecule,/; s/\$/$spin/"
  for name in "${names[@]}"; do
    [ -f "$1/molecules/$name/$2" ] || continue
    quoted_file="$in/$name" quoted_name=$name
    [[ $name != *,* ]] || quoted_file="\"$in/$name\"" quoted_name="\"$name\""
    pad=''
    [ -z "$spin" ] || head -n 1 "$1/molecules/$name/$2" | grep -q ',spin_density$' || pad=,
    tail -n +2 "$1/molecules/$name/$2" | while IFS= read -r row; do
      printf '%s,%s,%s%s\n' "$quoted_file" "$quoted_name" "$row" "$pad"
    done
  done
}
same_tables() { # folder, folder
  cmp -s "$1/all-bonds.csv" "$2/all-bonds.csv" && cmp -s "$1/all-critical-points.csv" "$2/all-critical-points.csv" &&
    cmp -s "$1/molecules.csv" "$2/molecules.csv" && cmp -s "$1/failures.csv" "$2/failures.csv"
}
calls() { sort "$work/calls" 2>/dev/null | tr '\n' ' '; }

# ---- the whole folder ----
"$batch" --jobs 2 --output-dir "$work/whole" "$in" 2>"$work/whole.err"
check "one broken file: exit 1" test $? = 1
check "the count on standard error" grep -q '5 of 6 molecules finished, 1 failed' "$work/whole.err"
check "each molecule started once" test "$(calls)" = "$(printf '%s\n' "${names[@]##*/}" | sort | tr '\n' ' ')"
for name in "${names[@]:1}"; do
  check "$name: its folder is bondpath's" test -s "$work/whole/molecules/$name/bonds.txt"
done
check "the broken file has no folder" test ! -e "$work/whole/molecules/broken.wfn"
check "all-bonds.csv: every molecule's bonds.csv rows, in order, with file and molecule" \
  cmp -s <(expected_table "$work/whole" bonds.csv) "$work/whole/all-bonds.csv"
check "all-critical-points.csv: likewise" \
  cmp -s <(expected_table "$work/whole" critical_points.csv) "$work/whole/all-critical-points.csv"
rows=$(cat "$work"/whole/molecules/*/bonds.csv "$work"/whole/molecules/sub/*/bonds.csv 2>/dev/null | grep -vc '^bond,')
check "all-bonds.csv: as many rows as the bonds.csv files together ($rows)" \
  test "$(($(wc -l <"$work/whole/all-bonds.csv") - 1))" = "$rows"
message=$("$bondpath" "$in/broken.wfn" --all --output-dir "$work/direct" 2>&1 >/dev/null | sed 's/^bondpath: //')
check "failures.csv: the broken file, bondpath's status and message" \
  test "$(cat "$work/whole/failures.csv")" = "file,exit_status,message
$in/broken.wfn,1,\"$message\""
check "no working files left" test ! -e "$work/whole/.work"

# ---- a second run: only the failed file runs again; the same file named twice runs once ----
rm -f "$work/calls"
cp -r "$work/whole" "$work/first"
stat -c '%n %i %Y' "$work"/whole/molecules/*/bonds.csv >"$work/before"
"$batch" --jobs 2 --output-dir "$work/whole" "$in" "$in/ethene.wfn" 2>"$work/again.err"
check "second run: exit 1" test $? = 1
check "second run: bondpath started only on the broken file" test "$(calls)" = "broken.wfn "
check "second run: the finished folders untouched" cmp -s "$work/before" <(stat -c '%n %i %Y' "$work"/whole/molecules/*/bonds.csv)
check "second run: the same tables" same_tables "$work/whole" "$work/first"
check "second run: says what it skipped" grep -q '6 files: 5 finished earlier, 1 to run' "$work/again.err"

rm -f "$work/calls"
touch -d 'now + 1 minute' "$in/ethene.wfn"
"$batch" --jobs 2 --output-dir "$work/whole" "$in" 2>/dev/null
check "a file newer than its folder runs again" test "$(calls)" = "broken.wfn ethene.wfn "
check "its rows are the same" same_tables "$work/whole" "$work/first"
touch -d '1 hour ago' "$in/ethene.wfn"

# ---- interrupted from inside formaldehyde.molden's run (one job at a time), then resumed ----
# The molecules that finish before it: those sorted ahead of it, but the broken file.
finished_before=0
for name in "${names[@]}"; do
  [ "$name" = formaldehyde.molden ] && break
  [ "$name" = broken.wfn ] || finished_before=$((finished_before + 1))
done
# Ctrl-C sends SIGINT to the whole foreground process group; kill sends SIGTERM to the script.
for case in "INT group 130" "TERM process 143"; do
  read -r signal whom status <<<"$case"
  out=$work/stopped-$signal
  rm -f "$work/calls" "$work/batch.pid"
  set -m # its own process group, with SIGINT not ignored as a background job's would be
  SHIM_INTERRUPT_ON=formaldehyde.molden SHIM_SIGNAL=$signal SHIM_WHOM=$whom \
    "$batch" --jobs 1 --output-dir "$out" "$in" 2>"$out.err" &
  pid=$!
  set +m
  echo "$pid" >"$work/batch.pid"
  wait "$pid"
  check "SIG$signal to the $whom: exit $status" test $? = "$status"
  check "SIG$signal: says so" grep -q "interrupted: $finished_before of 6 molecules finished; run the same command again" "$out.err"
  check "SIG$signal: the molecule before it is finished" test -s "$out/molecules/ethene.wfn/bonds.csv"
  check "SIG$signal: the interrupted molecule has no folder" test ! -e "$out/molecules/formaldehyde.molden"
  check "SIG$signal: nothing half-written left" test ! -e "$out/.work"
  check "SIG$signal: no tables of an unfinished run" test ! -e "$out/all-bonds.csv" -a ! -e "$out/failures.csv"
  rm -f "$work/calls"
  "$batch" --jobs 2 --output-dir "$out" "$in" 2>/dev/null
  check "SIG$signal, resumed: exit 1" test $? = 1
  check "SIG$signal, resumed: the finished molecule not run again" bash -c "! grep -qx ethene.wfn '$work/calls'"
  check "SIG$signal, resumed: the tables of the uninterrupted run" same_tables "$out" "$work/first"
done

# ---- the time limit (10 s: ethene itself takes about 1 s in the sanitizer build on a loaded machine) ----
mkdir "$work/slow"
cp "$wavefunctions/ethene.wfn" "$wavefunctions/ethyne.wfn" "$work/slow/"
SHIM_HANG_ON=ethyne.wfn "$batch" --timeout 10 --output-dir "$work/slow-out" "$work/slow" 2>/dev/null
check "past the time limit: exit 1" test $? = 1
check "past the time limit: \"timed out\"" grep -qx "$work/slow/ethyne.wfn,,timed out" "$work/slow-out/failures.csv"
check "past the time limit: the other file done" test -s "$work/slow-out/molecules/ethene.wfn/bonds.csv"

# ---- molecules.csv: each molecule's counts, sum, density and notes, as its own run says them ----
# Files whose runs have something to say where the other programs' files are at hand: a non-
# nuclear maximum (ethyne), a core added (Si), a nucleus without a maximum (CuH's proton), ghost
# atoms, which are no nuclei (the water dimer's second molecule).
mkdir "$work/noted"
cp "$wavefunctions/ethyne.wfn" "$wavefunctions/ethene.wfn" "$work/noted/"
for f in monosilicic_acid_hf_lan.fchk psi4_cuh_cc_pvqz_pure.molden water_dimer_ghost.fchk; do
  [ ! -f "$others/$f" ] || cp "$others/$f" "$work/noted/"
done
"$batch" --jobs 2 --output-dir "$work/noted-out" "$work/noted" 2>/dev/null
check "molecules.csv: exit 0" test $? = 0
csv_quoted() { if [[ $1 == *[,\"]* ]]; then printf '"%s"' "${1//\"/\"\"}"; else printf '%s' "$1"; fi; }
# The row from what a direct --all run of the file prints and from its files: the counts line,
# the Poincare-Hopf line, the density line and notes, the warning; the nuclei of graph.pdb that
# are no ghosts (element X); the density that its bond reports name.
expected_row() { # file, name
  local dir=$work/direct-${2//\//-} out counts notes='' line density
  out=$("$bondpath" "$1" --all --output-dir "$dir" 2>&1)
  counts=$(grep -m1 -E ': [0-9]+ maxim' <<<"$out" | sed -E 's/.*: ([0-9]+ maxim)/\1/' | grep -oE '[0-9]+' | tr '\n' ' ')
  read -r n _ nna b bonds r c <<<"$counts"
  while IFS= read -r line; do
    case $line in
      'bondpath: density: '* | 'bondpath: note: '* | 'bondpath: WARNING'*)
        line=${line#bondpath: }
        line=${line#density: }
        line=${line#note: }
        notes+=${notes:+; }$line ;;
    esac
  done <<<"$out"
  density=$(grep -h -m1 '^ Density    : ' "$dir"/*/qx_pro.out 2>/dev/null | head -n 1 | sed 's/^ Density    : //')
  printf '%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s\n' "$(csv_quoted "$1")" "$(csv_quoted "$2")" \
    "$(awk 'substr($0, 18, 3) == "NUC" && substr($0, 77, 2) != " X"' "$dir/graph.pdb" | wc -l)" "$n" "$nna" "$b" "$bonds" "$r" "$c" \
    "$(grep -m1 -oE 'Poincare-Hopf: .* = -?[0-9]+$' <<<"$out" | grep -oE -- '-?[0-9]+$')" \
    "$(csv_quoted "${density:-SCF}")" "$(csv_quoted "$notes")"
}
{
  echo file,molecule,atoms,maxima,non_nuclear_maxima,bond_points,bonds,rings,cages,poincare_hopf_sum,density,notes
  for f in "$work"/noted/*; do expected_row "$f" "${f##*/}"; done
} >"$work/noted-expected.csv"
check "molecules.csv: one row per molecule, as its own run says it" cmp -s "$work/noted-expected.csv" "$work/noted-out/molecules.csv"
[ ! -f "$others/monosilicic_acid_hf_lan.fchk" ] ||
  check "molecules.csv: the core added at silicon" grep -q ',SCF,"core added at Si1 (10 electrons); WARNING: lambda2 >= 0 along part of the bond path of O2-H6' "$work/noted-out/molecules.csv"
[ ! -f "$others/water_dimer_ghost.fchk" ] ||
  check "molecules.csv: the ghost dimer has three atoms, and no note of its ghosts" grep -q '^[^,]*,water_dimer_ghost.fchk,3,3,0,2,2,0,0,1,SCF,"WARNING: lambda2 >= 0 along part of the bond path of H1-O2 (5 of 30 points) and O2-H3 (5 of 30 points): [^;]*"$' "$work/noted-out/molecules.csv"
check "molecules.csv: ethyne's non-nuclear maximum counted and noted" \
  grep -q '^[^,]*,ethyne.wfn,4,5,1,4,2,0,0,1,SCF,"NNA1, a non-nuclear maximum at' "$work/noted-out/molecules.csv"
check "molecules.csv of the whole folder: the five finished molecules" \
  test "$(tail -n +2 "$work/whole/molecules.csv" | wc -l)" = 5

# ---- --energy: the energy columns, or a clear refusal from a bondpath without them ----
"$batch" --energy --output-dir "$work/energy" "$wavefunctions/ethene.wfn" >/dev/null 2>"$work/energy.err"
status=$?
if grep -q -- --energy <<<"$("$bondpath" --help)"; then
  check "--energy: exit 0" test $status = 0
  check "--energy: the energy columns in all-bonds.csv" \
    grep -q ',g_kinetic,v_potential,h_energy,abs_v_over_g' <(head -n 1 "$work/energy/all-bonds.csv")
else
  check "--energy, a bondpath without energies: exit 2" test $status = 2
  check "--energy, a bondpath without energies: says so" grep -q 'computes no energy densities' "$work/energy.err"
fi

# ---- usage errors: exit 2, a message, and nothing run ----
mkdir -p "$work/foreign" "$work/twins/a" "$work/twins/b"
# A folder made with bondpath options, and one made so by an older bondpath (its version line).
"$batch" --output-dir "$work/stepped" "$wavefunctions/ethene.wfn" -- --step 0.1 2>/dev/null
cp -r "$work/stepped" "$work/older"
sed -i '1s/.*/bondpath 0.9/' "$work/older/.batch-options"
echo x >"$work/foreign/mine.txt"
cp "$wavefunctions/ethene.wfn" "$work/twins/a/"
cp "$wavefunctions/ethene.wfn" "$work/twins/b/"
while IFS='|' read -r what message args; do
  rm -f "$work/calls"
  eval "set -- $args"
  msg=$("$batch" "$@" 2>&1)
  check "$what: exit 2" test $? = 2
  check "$what: message" grep -qF -- "$message" <<<"$msg"
  check "$what: no bondpath run" test ! -e "$work/calls"
done <<EOF
no files|FILE, DIR or @LIST is required|
unknown option|unknown option --fast|--fast "$in"
--jobs 0|--jobs takes a whole number|--jobs 0 "$in"
--timeout 5x|--timeout takes seconds|--timeout 5x "$in"
an option bondpath refuses|bondpath refuses the options --step 5|"$in" -- --step 5
an option of its own for bondpath|--threads is bondpath-batch's to give|"$in" -- --threads 4
a list that is not there|no list file $work/none.list|@$work/none.list
an output folder of other files|$work/foreign holds files that bondpath-batch did not write|--output-dir "$work/foreign" "$in"
other bondpath options than the folder's|bondpath-batch: $work/whole was made with no bondpath options; this run gives the bondpath options --step 0.1: give the folder's options, or another --output-dir|--output-dir "$work/whole" "$in" -- --step 0.1
other options than the folder's others|bondpath-batch: $work/stepped was made with the bondpath options --step 0.1; this run gives the bondpath options --step 0.05 --units au: give the folder's options, or another --output-dir|--output-dir "$work/stepped" "$in" -- --step 0.05 --units au
a folder of another bondpath|bondpath-batch: $work/older was made with the bondpath options --step 0.1 (bondpath 0.9); this run gives the bondpath options --step 0.1 ($("$bondpath" --version)): give another --output-dir|--output-dir "$work/older" "$in" -- --step 0.1
two files with one name|two files would share the molecule name ethene.wfn|--output-dir "$work/twins-out" "$work/twins/a/ethene.wfn" "$work/twins/b/ethene.wfn"
EOF
"$batch" --output-dir "$work/twins-out" "$work/twins" 2>/dev/null
check "the same names in two subfolders of one DIR: both run" test -d "$work/twins-out/molecules/a/ethene.wfn" -a -d "$work/twins-out/molecules/b/ethene.wfn"

finish
