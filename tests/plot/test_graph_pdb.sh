#!/usr/bin/env bash
# graph.pdb of bondpath --all: the PDB format's fixed columns, checked field by field, and the
# file read back by Open Babel (Debian's openbabel): every record an atom, the CONECT chains
# its bonds, the nuclei where NWChem put them (geometries.txt, in Angstrom) and the
# pseudo-atoms of element X. Exit status 77 (skipped) where obabel is missing.
# Usage: test_graph_pdb.sh BONDPATH WAVEFUNCTIONS_DIR
set -u
bondpath=$(realpath "$1") wavefunctions=$(realpath "$2")
if ! command -v obabel >/dev/null; then
  echo "skipped: obabel is not installed (Debian package openbabel)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=../check.sh
. "$(dirname "$0")/../check.sh"

# Problems with the columns, one line each: HETATM serials 1, 2, ... in 7-11, the residue
# names of the kinds in 18-20, numbers in 31-38, 39-46, 47-54 (8.3), 55-60 and 61-66 (6.2),
# the element in 77-78; CONECT serials in 5-column fields that name existing atoms.
columns() {
  LC_ALL=C awk '
    length($0) > 80 { print NR ": longer than 80 columns" }
    /^HETATM/ { n++
      if (substr($0, 7, 5) + 0 != n || substr($0, 7, 5) !~ /^ *[0-9]+$/) print NR ": serial " substr($0, 7, 5)
      if (substr($0, 12, 1) != " " || substr($0, 21, 1) != " ") print NR ": no blank in 12 or 21"
      if (substr($0, 18, 3) !~ /^(NUC|BCP|RCP|CCP|NNA|PTH)$/) print NR ": residue " substr($0, 18, 3)
      for (c = 31; c <= 47; c += 8) if (substr($0, c, 8) !~ /^ *-?[0-9]+\.[0-9][0-9][0-9]$/) print NR ": coordinate at " c
      for (c = 55; c <= 61; c += 6) if (substr($0, c, 6) !~ /^ *-?[0-9]+\.[0-9][0-9]$/) print NR ": number at " c
      if (substr($0, 77, 2) !~ /^ ?[A-Z][a-z]?$/) print NR ": element " substr($0, 77, 2)
      kind[n] = substr($0, 18, 3) }
    /^CONECT/ { if (length($0) < 16 || (length($0) - 11) % 5 != 0) print NR ": CONECT fields"
      for (c = 7; c <= length($0); c += 5) { s = substr($0, c, 5) + 0; if (s < 1) print NR ": CONECT serial " substr($0, c, 5); refs[s] = 1 } }
    END { for (s in refs) if (s + 0 > n) print "CONECT names atom " s " of " n }' "$1"
}

# The number of HETATM records of residue $1.
residues() { awk -v r="$1" '/^HETATM/ && substr($0, 18, 3) == r { n++ } END { print n + 0 }' "$2"; }

# The files are read from a folder whose name alone fills a title record: the TITLE line
# still ends by column 80 wherever the files lie.
deep=$work/a-folder-whose-name-is-longer-than-the-title-record-of-a-pdb-file-can-hold-$'\xc3\xa9'
mkdir -p "$deep"

# The HETATM, CONECT and END records, and nothing else but TITLE and REMARK.
for molecule in water-dimer benzene ethyne; do
  dir=$work/$molecule
  cp "$wavefunctions/$molecule.wfn" "$deep/"
  "$bondpath" "$deep/$molecule.wfn" --all --output-dir "$dir" >/dev/null 2>&1
  pdb=$dir/graph.pdb
  check "$molecule: graph.pdb written" test -s "$pdb"
  check "$molecule: only TITLE, REMARK, HETATM, CONECT and END records" \
    test -z "$(grep -v '^\(TITLE \|REMARK\|HETATM\|CONECT\|END$\)' "$pdb")"
  problems=$(columns "$pdb")
  check "$molecule: the PDB columns hold" test -z "$problems"
  [ -z "$problems" ] || head -n 5 <<<"$problems"
  atoms=$(grep -c '^HETATM' "$pdb")
  # Each CONECT pair once, whichever way round.
  pairs=$(awk '/^CONECT/ { a = substr($0, 7, 5) + 0
                           for (c = 12; c <= length($0); c += 5) { b = substr($0, c, 5) + 0
                             print (a < b ? a " " b : b " " a) } }' "$pdb" | sort -u | wc -l)
  read -r _ read_atoms read_bonds < <(obabel -ipdb "$pdb" -otxt --append "atoms bonds" 2>/dev/null)
  check "$molecule: Open Babel reads all $atoms atoms" test "${read_atoms:-0}" = "$atoms"
  check "$molecule: Open Babel's bonds are the $pairs CONECT pairs" test "${read_bonds:-0}" = "$pairs"
  obabel -ipdb "$pdb" -oxyz 2>/dev/null | tail -n +3 >"$dir/read.xyz"
  nuclei=$(residues NUC "$pdb")
  # The nuclei against NWChem's geometry, to the 0.001 Angstrom of the columns.
  awk -v name="$molecule:" '$1 == name { on = 1; next } on && /^atom/ { next } on && NF < 7 { on = 0 }
                            on { print $5, $6, $7 }' "$wavefunctions/geometries.txt" >"$dir/expected.xyz"
  check "$molecule: the nuclei where NWChem put them" \
    awk 'NR == FNR { x[NR] = $1; y[NR] = $2; z[NR] = $3; n = NR; next }
         FNR <= n { d = ($2 - x[FNR]) ^ 2 + ($3 - y[FNR]) ^ 2 + ($4 - z[FNR]) ^ 2; if (d > 2e-6 || $1 == "*") bad = 1 }
         END { exit !(n > 0 && n == '"$nuclei"' && !bad) }' "$dir/expected.xyz" "$dir/read.xyz"
  check "$molecule: the pseudo-atoms are dummies (element X)" \
    test "$(tail -n +$((nuclei + 1)) "$dir/read.xyz" | awk '$1 != "*"' | wc -l)" = 0
done
check "benzene: one ring point" test "$(residues RCP "$work/benzene/graph.pdb")" = 1
check "ethyne: one non-nuclear maximum" test "$(residues NNA "$work/ethyne/graph.pdb")" = 1

finish
