#!/usr/bin/env bash
# Seeds for the wavefunction fuzz targets from every real file at hand, each under every
# selector (the first byte of an input) that reads its format:
#   reader  fuzz_wavefunction: 0 by content with the self-check, then the format's own reader
#           (1 .wfn, 2 .wfx, 3 Molden, 4 and 5 formatted checkpoint, default and SCF density)
#   run     fuzz_bondpath: 0 the default density; formatted checkpoints also 3, the SCF one
# The files: ../shared/other-programs/ (other programs' files, beside the repository),
# examples/wavefunctions/ and examples/same-calculation/ (NWChem and Psi4), the test files
# under tests/wavefunction/ (Psi4, xtb, broken ones), and an xtb Molden file made here when no
# xtb files are in the tree and xtb is installed; and two variants of a Psi4 checkpoint, its
# SCF density relabelled MP2 and the file without orbitals, so that the natural orbitals of a
# density matrix are reached from the start. Whole files up to 200 kB less the selector byte;
# the reader target also gets the head of larger ones.
#   tests/fuzz/make-wavefunction-seeds.sh reader|run OUTPUT-FOLDER
set -euo pipefail

target=${1:?reader or run}
out=${2:?output folder}
case $target in reader | run) ;; *) echo "unknown target '$target': reader or run" >&2; exit 2 ;; esac
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
max_len=204800
mkdir -p "$out"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/wavefunction-seeds.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

files=()
for dir in "$repo/../shared/other-programs" "$repo/examples" "$repo/tests/wavefunction"; do
  [ -d "$dir" ] || continue
  while IFS= read -r -d '' f; do files+=("$f"); done < <(
    find "$dir" -type f \( -iname '*.wfn' -o -iname '*.wfx' -o -iname '*.molden' \
      -o -iname '*.fchk' -o -iname '*.fch' \) -print0 | sort -z)
done
if ! find "$repo/tests/wavefunction" -iname '*xtb*.molden' | grep -q . && command -v xtb >/dev/null; then
  # Water at a GFN2-xTB geometry: xtb's Molden dialect (valence-only, no word of it).
  (cd "$scratch" && export OMP_NUM_THREADS=1 && printf '%s\n' 3 water \
    'O 0.000000 0.000000 0.119262' 'H 0.000000 0.763239 -0.477047' \
    'H 0.000000 -0.763239 -0.477047' > water.xyz &&
    xtb water.xyz --molden > xtb.log 2>&1 && mv molden.input water.xtb.molden) &&
    files+=("$scratch/water.xtb.molden")
fi

rohf=$repo/tests/wavefunction/fchk/water_cation_rohf_psi4.fchk
if [ -f "$rohf" ]; then
  sed 's/^Total SCF Density /Total MP2 Density /' "$rohf" > "$scratch/rohf-mp2.fchk"
  awk '/^[A-Z].* MO coefficients/{skip=1; next} /^[A-Z]/{skip=0} !skip' "$rohf" \
    > "$scratch/rohf-no-orbitals.fchk"
  files+=("$scratch/rohf-mp2.fchk" "$scratch/rohf-no-orbitals.fchk")
fi

selectors() {  # the selectors of a file for the target, from its name
  local name=${1,,}
  case $target:$name in
    reader:*.wfn) echo 0 1 ;;
    reader:*.wfx) echo 0 2 ;;
    reader:*.molden) echo 0 3 ;;
    reader:*.fchk | reader:*.fch) echo 0 4 5 ;;
    run:*.fchk | run:*.fch) echo 0 3 ;;
    run:*) echo 0 ;;
  esac
}

made=0
for f in "${files[@]}"; do
  size=$(stat -c %s "$f")
  [ "$target" = run ] && [ "$size" -ge "$max_len" ] && continue  # a cut file never runs
  base=$(basename "$f")
  for s in $(selectors "$base"); do
    { printf "\\$(printf %03o "$s")"; head -c $((max_len - 1)) "$f"; } > "$out/$base-$s"
    made=$((made + 1))
  done
done
echo "$made seeds from ${#files[@]} files in $out" >&2
