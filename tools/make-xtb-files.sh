#!/usr/bin/env bash
# Remakes the xtb test files of tests/wavefunction/xtb/: GFN2-xTB (Debian's xtb 6.5.1)
# optimises each molecule from an Open Babel geometry, then writes the Molden file of the
# optimised one. Tight binding keeps no core electrons, and xtb's Molden file does not say
# so: these files are valence-only densities without a word of it. Ethene and benzene are
# kept as NAME.xtb.molden; hexadecane (50 atoms, a 400 kB Molden file) only as its optimised
# geometry NAME.xyz, from which the test makes the Molden file with one xtb run.
# Needs Debian's xtb and openbabel packages.
#   tools/make-xtb-files.sh [output-folder]     (default: tests/wavefunction/xtb)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/make-common.sh"
need xtb xtb
need obabel openbabel
output_folder "${1:-}" "$repo/tests/wavefunction/xtb"
# KEEP_SCRATCH=1 keeps xtb's inputs and outputs.
scratch_folder xtb-files

# name | SMILES | keep: molden (the Molden file) or xyz (the optimised geometry)
while IFS='|' read -r name smiles keep; do
  mkdir "$scratch/$name"
  cd "$scratch/$name"
  obabel -:"$smiles" --gen3d -oxyz -O start.xyz 2>/dev/null
  xtb start.xyz --opt tight >opt.log 2>&1 || { echo "xtb --opt failed for $name" >&2; tail opt.log >&2; exit 1; }
  # The comment line of xtb's own geometry holds its energy and version; the file keeps the name.
  { head -1 xtbopt.xyz; echo "$name, GFN2-xTB optimised"; tail -n +3 xtbopt.xyz; } > "$name.xyz"
  if [ "$keep" = molden ]; then
    xtb "$name.xyz" --molden >molden.log 2>&1 || { echo "xtb --molden failed for $name" >&2; exit 1; }
    cp molden.input "$out/$name.xtb.molden"
  else
    cp "$name.xyz" "$out/$name.xyz"
  fi
  echo "$name: $(grep -c . "$name.xyz") lines of geometry" >&2
done <<'LIST'
ethene|C=C|molden
benzene|c1ccccc1|molden
hexadecane|CCCCCCCCCCCCCCCC|xyz
LIST
