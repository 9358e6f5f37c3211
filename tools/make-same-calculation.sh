#!/usr/bin/env bash
# Regenerates examples/same-calculation/: each set is one SCF calculation written by two programs,
# Psi4 (Molden and formatted checkpoint) and NWChem (AIM .wfn and Molden), with the same geometry
# in the same frame and the same basis, so that the readers of every format can be checked against
# each other. Needs Debian's psi4 (1.3.2) and nwchem (7.0.2) packages. Fails when the two programs'
# energies differ by more than 1e-6 hartree (then the sets are not the same calculation).
#   tools/make-same-calculation.sh [output-folder]     (default: examples/same-calculation)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/make-common.sh"
need psi4 psi4
need nwchem nwchem
output_folder "${1:-}" "$repo/examples/same-calculation"
# KEEP_SCRATCH=1 keeps the inputs and outputs of both programs.
scratch_folder same-calculation

# Geometries in bohr, near equilibrium, turned off the coordinate axes (no atom on an axis, no
# bond along one) so that every Cartesian component of a shell carries weight. Both programs
# are told to keep this frame: no centring, no reorientation, no symmetry.
geom_water='O      0.11000000    -0.07000000     0.05000000
H      1.90311407     0.14983974    -0.04430489
H     -0.11216317    -1.54760487     1.06970995'
geom_hf='F      0.11000000    -0.07000000     0.05000000
H      1.33909946    -1.05406541     0.77402954'
geom_nh2='N      0.11000000    -0.07000000     0.05000000
H      2.03052639     0.14868048    -0.03934332
H     -0.10752199    -1.65217283     1.14253756'
geom_ch2='C      0.11000000    -0.07000000     0.05000000
H      1.99886237     0.59027290    -0.34728913
H     -0.64589236    -1.63737328     1.11469138'

# name | molecule | charge | multiplicity | rhf/uhf | cartesian/spherical | element:basis ...
# Cover: Cartesian d (water 6-31G*, NH2), f (HF, NH2) and g (HF); spherical d, f (water, CH2) and
# g (HF); RHF and UHF (doublet NH2, triplet CH2: both non-degenerate states, so the two programs
# cannot settle on different but equally good densities). The smaller basis on H keeps the files small.
sets='water-631gs-cart|water|0|1|rhf|cartesian|O:6-31G* H:6-31G*
water-ccpvtz-pure|water|0|1|rhf|spherical|O:cc-pVTZ H:cc-pVDZ
hf-ccpvqz-cart|hf|0|1|rhf|cartesian|F:cc-pVQZ H:cc-pVDZ
hf-ccpvqz-pure|hf|0|1|rhf|spherical|F:cc-pVQZ H:cc-pVDZ
nh2-uhf-ccpvtz-cart|nh2|0|2|uhf|cartesian|N:cc-pVTZ H:cc-pVDZ
ch2-uhf-ccpvtz-pure|ch2|0|3|uhf|spherical|C:cc-pVTZ H:cc-pVDZ'

spin_word() { case $1 in 1) echo singlet ;; 2) echo doublet ;; 3) echo triplet ;; *) exit 1 ;; esac; }

# write_psi4 NAME GEOMETRY CHARGE MULT REF KIND BASES
write_psi4() {
  local name=$1 geom=$2 charge=$3 mult=$4 ref=$5 kind=$6 bases=$7 pair
  {
    echo "molecule {"
    echo "units bohr"
    echo "$charge $mult"
    echo "$geom"
    echo "symmetry c1"
    echo "no_reorient"
    echo "no_com"
    echo "}"
    echo "basis {"
    for pair in $bases; do echo "  assign ${pair%%:*} ${pair#*:}"; done
    echo "}"
    echo "set reference $ref"
    echo "set puream $([ "$kind" = spherical ] && echo true || echo false)"
    echo "set scf_type pk"  # exact integrals, as NWChem uses; Psi4's default is density fitting
    echo "set ints_tolerance 1.0e-14"
    echo "set e_convergence 1.0e-10"
    echo "set d_convergence 1.0e-8"
    echo "set maxiter 200"
    echo "e, wfn = energy('scf', return_wfn=True)"
    echo "molden(wfn, '$name.molden')"
    echo "fchk(wfn, '$name.fchk')"
    echo "with open('$name.energy', 'w') as f:"
    echo "    f.write('%.12f\\n' % e)"
  } >"$name.py"
}

# write_nwchem NAME GEOMETRY CHARGE MULT REF KIND BASES
write_nwchem() {
  local name=$1 geom=$2 charge=$3 mult=$4 ref=$5 kind=$6 bases=$7 pair
  {
    echo "start $name"
    echo "title \"$name\""
    echo "scratch_dir $scratch/nw"
    echo "permanent_dir $scratch/nw"
    echo "charge $charge"
    echo "geometry units au noautoz noautosym nocenter"
    echo "$geom"
    echo "end"
    echo "basis $kind"
    for pair in $bases; do echo "  ${pair%%:*} library ${pair#*:}"; done
    echo "end"
    echo "scf"
    echo "  $ref"
    echo "  $(spin_word "$mult")"
    echo "  thresh 1.0e-8"
    echo "  tol2e 1.0e-14"
    echo "  maxiter 200"
    echo "end"
    echo "task scf energy"
    echo "property"
    echo "  aimfile"
    echo "  moldenfile"
    echo "  molden_norm janpa"
    echo "end"
    echo "task scf property"
  } >"nw/$name.nw"
}

run_psi4() {
  local name=$1
  echo "psi4: $name" >&2
  psi4 "$name.py" "$name.out" >"$name.err" 2>&1 || true
  [ -s "$name.energy" ] && [ -s "$name.molden" ] && [ -s "$name.fchk" ] ||
    { echo "psi4 failed for $name:" >&2; tail -20 "$name.out" "$name.err" >&2; exit 1; }
}

run_nwchem() {
  local name=$1
  echo "nwchem: $name" >&2
  (
    cd nw
    if ! nwchem "$name.nw" >"$name.nwout" 2>"$name.err" || ! grep -q "Total times" "$name.nwout"; then
      mpirun --allow-run-as-root -np 1 nwchem "$name.nw" >"$name.nwout" 2>"$name.err" || true
    fi
  )
  grep -q "Total times" "nw/$name.nwout" ||
    { echo "nwchem failed for $name:" >&2; tail -20 "nw/$name.nwout" "nw/$name.err" >&2; exit 1; }
}

# fchk_int NAME LABEL: a scalar integer of the formatted checkpoint.
fchk_int() { awk -v label="$2" 'index($0, label) == 1 { print $NF; exit }' "$1.fchk"; }

mkdir -p nw
rows=()
while IFS='|' read -r name molecule charge mult ref kind bases; do
  var=geom_$molecule
  write_psi4 "$name" "${!var}" "$charge" "$mult" "$ref" "$kind" "$bases"
  write_nwchem "$name" "${!var}" "$charge" "$mult" "$ref" "$kind" "$bases"
  run_psi4 "$name"
  run_nwchem "$name"
  e_psi4=$(cat "$name.energy")
  e_nwchem=$(awk '/Total SCF energy =/ { e = $5 } END { print e }' "nw/$name.nwout")
  [ -n "$e_nwchem" ] || { echo "$name: no NWChem energy" >&2; exit 1; }
  nalpha=$(fchk_int "$name" "Number of alpha electrons")
  nbeta=$(fchk_int "$name" "Number of beta electrons")
  nbasis=$(fchk_int "$name" "Number of basis functions")
  # The .wfn's occupations must hold the same electrons as Psi4's counts.
  wfn_electrons=$(awk '/^MO / { for (i = 1; i < NF; i++) if ($i == "=" && $(i - 1) == "NO") n += $(i + 1) }
                      END { printf "%.6f", n }' "nw/$name.wfn")
  awk -v a="$wfn_electrons" -v b=$((nalpha + nbeta)) 'BEGIN { exit !(a - b < 1e-6 && b - a < 1e-6) }' ||
    { echo "$name: NWChem .wfn holds $wfn_electrons electrons, Psi4 $((nalpha + nbeta))" >&2; exit 1; }
  diff=$(awk -v a="$e_psi4" -v b="$e_nwchem" 'BEGIN { d = a - b; printf "%.1e", d < 0 ? -d : d }')
  awk -v d="$diff" 'BEGIN { exit !(d <= 1e-6) }' ||
    { echo "$name: energies differ by $diff hartree (Psi4 $e_psi4, NWChem $e_nwchem)" >&2; exit 1; }
  cp "$name.molden" "$out/$name.psi4.molden"
  cp "$name.fchk" "$out/$name.psi4.fchk"
  cp "nw/$name.wfn" "$out/$name.nwchem.wfn"
  # NWChem's Molden only where it adds something: for spherical sets its .wfn is not the same
  # wavefunction (see README.md), and the small water set shows its Cartesian Molden convention.
  if [ "$kind" = spherical ] || [ "$name" = water-631gs-cart ]; then
    cp "nw/$name.molden" "$out/$name.nwchem.molden"
  fi
  rows+=("$(printf "  %-20s %-5s %6s %4s %4s %6s %6s %-9s %6s %18s %18s %8s" "$name" "$molecule" \
    "$charge" "$mult" "$ref" "$nalpha" "$nbeta" "$kind" "$nbasis" "$e_psi4" "$e_nwchem" "$diff")")
done <<<"$sets"

# reference.txt: one line per set.
{
  echo "# Same-calculation sets: Psi4 1.3.2 (Molden, fchk) and NWChem 7.0.2 (.wfn, Molden), SCF with"
  echo "# exact integrals, same geometry (bohr, frame kept), same basis. Energies in hartree; diff ="
  echo "# |E_psi4 - E_nwchem|. nbf: basis functions (spherical count for spherical bases)."
  echo "# Basis per set: $(echo "$sets" | awk -F'|' '{ printf "%s%s = %s", (NR > 1 ? "; " : ""), $1, $7 }')"
  printf "# %-20s %-5s %6s %4s %4s %6s %6s %-9s %6s %18s %18s %8s\n" name mol charge mult ref alpha \
    beta basis nbf E_psi4 E_nwchem diff
  printf "%s\n" "${rows[@]}"
  echo
  echo "# Geometries (bohr), the same in every file of a set:"
  for molecule in water hf nh2 ch2; do
    var=geom_$molecule
    echo "# $molecule"
    echo "${!var}" | sed 's/^/#   /'
  done
} >"$out/reference.txt"

echo "done: $out" >&2
