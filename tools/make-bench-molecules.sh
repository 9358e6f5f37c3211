#!/usr/bin/env bash
# Makes the benchmark wavefunctions of big molecules: HF/6-31G* (Cartesian d, as the basis
# defines it) with density fitting, at Open Babel's 3D geometries, as formatted checkpoints:
#   decane (C10H22, 32 atoms), cholesterol (C27H46O, 74 atoms), tetracontane (C40H82, 122 atoms).
# Too big for the repository: made on demand into a folder of the build (the bench calls this).
# Needs Debian's psi4 and openbabel; cholesterol takes about 10 minutes on 2 cores, C40H82
# about half an hour. A file already there is kept.
#   tools/make-bench-molecules.sh OUTPUT-FOLDER [NAME...]     (default: all three)
set -euo pipefail

out=${1:?usage: make-bench-molecules.sh OUTPUT-FOLDER [NAME...]}
shift
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(decane cholesterol c40h82)
for tool in psi4 obabel; do
  command -v $tool >/dev/null || { echo "$tool not found: apt-get install ${tool/obabel/openbabel}" >&2; exit 1; }
done
mkdir -p "$out"
out=$(cd "$out" && pwd)

smiles_of() {
  case $1 in
    decane) echo CCCCCCCCCC ;;
    cholesterol) echo 'C[C@H](CCCC(C)C)[C@H]1CC[C@@H]2[C@@]1(CC[C@H]3[C@H]2CC=C4[C@@]3(CC[C@@H](C4)O)C)C' ;;
    c40h82) printf 'C%.0s' $(seq 40); echo ;;
    *) echo "unknown molecule $1 (decane, cholesterol, c40h82)" >&2; exit 2 ;;
  esac
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/bench-molecules.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
export LC_ALL=C

for name in "${names[@]}"; do
  [ -s "$out/$name.fchk" ] && continue
  smiles=$(smiles_of "$name")
  # Open Babel's 3D builder starts from a random conformer search: a fixed seed is not
  # offered, so the geometry is made once and kept beside the file.
  obabel -:"$smiles" --gen3d -h -oxyz -O "$name.xyz" >/dev/null 2>&1
  [ -s "$name.xyz" ] || { echo "obabel made no geometry for $name" >&2; exit 1; }
  {
    echo "memory 4 GB"
    echo "molecule {"
    echo "0 1"
    tail -n +3 "$name.xyz"
    echo "symmetry c1"
    echo "no_reorient"
    echo "no_com"
    echo "}"
    echo "set basis 6-31G*"
    echo "set scf_type df"
    echo "set maxiter 200"
    echo "e, wfn = energy('scf', return_wfn=True)"
    echo "fchk(wfn, '$name.fchk')"
  } >"$name.py"
  echo "psi4: $name ($(($(wc -l <"$name.xyz") - 2)) atoms)" >&2
  psi4 -n "$(nproc)" "$name.py" "$name.out" >"$name.err" 2>&1 || true
  [ -s "$name.fchk" ] || { echo "psi4 failed for $name:" >&2; tail -20 "$name.out" "$name.err" >&2; exit 1; }
  cp "$name.xyz" "$out/$name.xyz"
  mv "$name.fchk" "$out/$name.fchk.part" && mv "$out/$name.fchk.part" "$out/$name.fchk"
done
echo "done: $out" >&2
