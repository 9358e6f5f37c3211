#!/usr/bin/env bash
# Regenerates the HF/6-31G* example wavefunctions in examples/wavefunctions/ (.wfn, Cartesian
# and spherical .molden, reference.txt, geometries.txt): NWChem optimises each molecule, then
# writes the files from the converged SCF. Needs Debian's nwchem package (NWChem 7.0.2).
#   tools/make-wavefunctions.sh [output-folder]     (default: examples/wavefunctions)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/make-common.sh"
need nwchem nwchem
output_folder "${1:-}" "$repo/examples/wavefunctions"
# KEEP_SCRATCH=1 keeps the NWChem inputs and outputs.
scratch_folder wavefunctions

# Starting geometries in angstrom. The atom order is the order of the written files.
geom_ethene='C    0.000000   0.000000   0.665000
C    0.000000   0.000000  -0.665000
H    0.000000   0.923000   1.230000
H    0.000000  -0.923000   1.230000
H    0.000000   0.923000  -1.230000
H    0.000000  -0.923000  -1.230000'
geom_benzene='C    1.390000   0.000000   0.000000
C    0.695000   1.203775   0.000000
C   -0.695000   1.203775   0.000000
C   -1.390000   0.000000   0.000000
C   -0.695000  -1.203775   0.000000
C    0.695000  -1.203775   0.000000
H    2.475000   0.000000   0.000000
H    1.237500   2.143414   0.000000
H   -1.237500   2.143414   0.000000
H   -2.475000   0.000000   0.000000
H   -1.237500  -2.143414   0.000000
H    1.237500  -2.143414   0.000000'
geom_ethane='C    0.000000   0.000000   0.765000
C    0.000000   0.000000  -0.765000
H    1.017000   0.000000   1.164000
H   -0.508500   0.880748   1.164000
H   -0.508500  -0.880748   1.164000
H   -1.017000   0.000000  -1.164000
H    0.508500   0.880748  -1.164000
H    0.508500  -0.880748  -1.164000'
geom_formaldehyde='C    0.000000   0.000000   0.000000
O    0.000000   0.000000   1.200000
H    0.000000   0.940000  -0.580000
H    0.000000  -0.940000  -0.580000'
geom_ethyne='C    0.000000   0.000000   0.600000
C    0.000000   0.000000  -0.600000
H    0.000000   0.000000   1.660000
H    0.000000   0.000000  -1.660000'
# Cyclopropane (D3h): C-C 1.50, C-H 1.08 angstrom, H-C-H 115 degrees.
geom_cyclopropane='C    0.000000   0.866025   0.000000
C   -0.750000  -0.433013   0.000000
C    0.750000  -0.433013   0.000000
H    0.000000   1.446300   0.910900
H    0.000000   1.446300  -0.910900
H   -1.252532  -0.723150   0.910900
H   -1.252532  -0.723150  -0.910900
H    1.252532  -0.723150   0.910900
H    1.252532  -0.723150  -0.910900'
# Water dimer (Cs, mirror plane z = 0): O1-H2 of the donor points at the acceptor O4.
geom_water_dimer='O    0.000000   0.000000   0.000000
H    0.950000   0.000000   0.000000
H   -0.245878   0.917630   0.000000
O    2.950000   0.000000   0.000000
H    3.265000  -0.485100   0.753700
H    3.265000  -0.485100  -0.753700'
# All-trans n-decane (C2h), carbon zigzag in the xy plane: C-C 1.53, C-H 1.09 angstrom,
# C-C-C 112 degrees, H-C-H 107 degrees on the CH2 groups, staggered CH3 groups.
geom_decane_opt='C   -5.707924   0.427783   0.000000
C   -4.439496  -0.427783   0.000000
C   -3.171069   0.427783   0.000000
C   -1.902641  -0.427783   0.000000
C   -0.634214   0.427783   0.000000
C    0.634214  -0.427783   0.000000
C    1.902641   0.427783   0.000000
C    3.171069  -0.427783   0.000000
C    4.439496   0.427783   0.000000
C    5.707924  -0.427783   0.000000
H   -6.583788  -0.221033   0.000000
H   -5.721790   1.056932   0.889988
H   -5.721790   1.056932  -0.889988
H   -4.439496  -1.076139   0.876204
H   -4.439496  -1.076139  -0.876204
H   -3.171069   1.076139   0.876204
H   -3.171069   1.076139  -0.876204
H   -1.902641  -1.076139   0.876204
H   -1.902641  -1.076139  -0.876204
H   -0.634214   1.076139   0.876204
H   -0.634214   1.076139  -0.876204
H    0.634214  -1.076139   0.876204
H    0.634214  -1.076139  -0.876204
H    1.902641   1.076139   0.876204
H    1.902641   1.076139  -0.876204
H    3.171069  -1.076139   0.876204
H    3.171069  -1.076139  -0.876204
H    4.439496   1.076139   0.876204
H    4.439496   1.076139  -0.876204
H    6.583788   0.221033   0.000000
H    5.721790  -1.056932   0.889988
H    5.721790  -1.056932  -0.889988'

# write_input NAME BASISKIND GEOMETRY-OPTIONS GEOMETRY TASKS AIMFILE(yes/no)
write_input() {
  local name=$1 kind=$2 gopts=$3 geom=$4 tasks=$5 aim=$6
  {
    echo "start $name"
    echo "title \"$name HF/6-31G*\""
    echo "scratch_dir $scratch"
    echo "permanent_dir $scratch"
    echo "geometry $gopts"
    echo "$geom"
    echo "end"
    echo "basis $kind"
    echo "  * library 6-31G*"
    echo "end"
    echo "scf"
    echo "  rhf"
    echo "  singlet"
    echo "  thresh 1.0e-8"
    echo "  maxiter 200"
    echo "end"
    echo "driver"
    echo "  tight"
    echo "  maxiter 100"
    echo "end"
    echo "$tasks"
    echo "property"
    echo "  dipole"
    [ "$aim" = yes ] && echo "  aimfile"
    echo "  moldenfile"
    echo "  molden_norm janpa"
    echo "end"
    echo "task scf property"
  } >"$name.nw"
}

run_nwchem() {
  local name=$1
  echo "nwchem: $name" >&2
  if ! nwchem "$name.nw" >"$name.nwout" 2>"$name.err" || ! grep -q "Total times" "$name.nwout"; then
    mpirun --allow-run-as-root -np 1 nwchem "$name.nw" >"$name.nwout" 2>"$name.err" || true
  fi
  grep -q "Total times" "$name.nwout" || { echo "nwchem failed for $name:" >&2; tail -20 "$name.nwout" "$name.err" >&2; exit 1; }
}

# Molden [Atoms] AU block of NAME.molden as "symbol x y z" lines (bohr).
molden_atoms() {
  awk '/^\[Atoms\]/ {on = 1; next} /^\[/ {on = 0} on && NF == 6 {print $1, $4, $5, $6}' "$1.molden"
}

for name in ethene benzene ethane formaldehyde ethyne cyclopropane water-dimer decane-opt; do
  var=geom_${name//-/_}
  write_input "$name" cartesian "units angstrom" "${!var}" "task scf optimize" yes
  run_nwchem "$name"
  grep -q "Optimization converged" "$name.nwout" || { echo "$name: optimisation did not converge" >&2; exit 1; }
done

# Optimised ethene in bohr, kept in its frame (no centring, no reorientation).
eth_au=$(molden_atoms ethene | awk '{printf "%-2s %17.10f %17.10f %17.10f\n", $1, $2, $3, $4}')

# Spherical (5D) basis, same geometry, single point.
write_input ethene-spherical spherical "units au noautoz noautosym nocenter" "$eth_au" "task scf energy" no
run_nwchem ethene-spherical

# Twisted ethene: H5 and H6 turned by +45 degrees (right-handed about the C1->C2 axis) around
# the C1-C2 line; C1, C2, H3, H4 stay. Single point, no reoptimisation.
twist_au=$(echo "$eth_au" | awk -v deg=45 '
  { s[NR] = $1; x[NR] = $2; y[NR] = $3; z[NR] = $4 }
  END {
    ax = x[2] - x[1]; ay = y[2] - y[1]; az = z[2] - z[1]
    n = sqrt(ax * ax + ay * ay + az * az); ax /= n; ay /= n; az /= n
    t = deg * atan2(0, -1) / 180; c = cos(t); sn = sin(t)
    for (i = 1; i <= NR; i++) {
      if (i == 5 || i == 6) {
        vx = x[i] - x[2]; vy = y[i] - y[2]; vz = z[i] - z[2]      # Rodrigues rotation
        d = ax * vx + ay * vy + az * vz
        cx = ay * vz - az * vy; cy = az * vx - ax * vz; cz = ax * vy - ay * vx
        x[i] = x[2] + vx * c + cx * sn + ax * d * (1 - c)
        y[i] = y[2] + vy * c + cy * sn + ay * d * (1 - c)
        z[i] = z[2] + vz * c + cz * sn + az * d * (1 - c)
      }
      printf "%-2s %17.10f %17.10f %17.10f\n", s[i], x[i], y[i], z[i]
    }
  }')
write_input ethene-twisted cartesian "units au noautoz noautosym nocenter" "$twist_au" "task scf energy" yes
run_nwchem ethene-twisted

# Decane: the optimised geometry turned so that its chain, along y in NWChem's frame, runs
# along the diagonal x = y = z; single point, no reoptimisation. In NWChem's own frame the
# chain ends lie beyond -10 bohr, where the .wfn's fixed columns run into each other.
decane_au=$(molden_atoms decane-opt | awk '
  BEGIN {
    s3 = sqrt(3)
    nx = 1 / sqrt(2); nz = -1 / sqrt(2)              # axis y x (1,1,1)/sqrt(3)
    t = atan2(sqrt(2 / 3), 1 / s3); c = cos(t); sn = sin(t)
  }
  {
    x = $2; y = $3; z = $4
    d = nx * x + nz * z                               # Rodrigues rotation
    cx = -nz * y; cy = nz * x - nx * z; cz = nx * y
    printf "%-2s %17.10f %17.10f %17.10f\n", $1, x * c + cx * sn + nx * d * (1 - c),
      y * c + cy * sn, z * c + cz * sn + nz * d * (1 - c)
  }')
write_input decane cartesian "units au noautoz noautosym nocenter" "$decane_au" "task scf energy" yes
run_nwchem decane

all="ethene benzene ethane formaldehyde ethyne ethene-twisted ethene-spherical cyclopropane water-dimer decane"

# Collect the files (NWChem writes PREFIX.wfn and PREFIX.molden into permanent_dir). The
# molecules added for the molecular graph keep their .wfn only, to keep the folder small.
for name in $all; do
  case $name in
    cyclopropane | water-dimer | decane) ;;
    *) cp "$name.molden" "$out/$name.molden" ;;
  esac
  if [ "$name" != ethene-spherical ]; then cp "$name.wfn" "$out/$name.wfn"; fi
done

# reference.txt: energy, electron count and dipole (property module) per calculation.
{
  echo "# NWChem 7.0.2 RHF/6-31G* (Cartesian 6D basis; ethene-spherical: spherical 5D basis)."
  echo "# Dipole from the property module, atomic units (e*bohr), about the centre of charge, in"
  echo "# the coordinate frame of the .wfn/.molden files; it points from negative to positive charge."
  printf "# %-16s %18s %10s %15s %15s %15s %15s\n" name E_SCF/hartree electrons mu_x/au mu_y/au mu_z/au "|mu|/au"
  for name in $all; do
    awk -v name="$name" '
      /Total SCF energy =/ { e = $5 }
      /closed shells   =/ { closed = $4 }
      /open shells     =/ { open = $4 }
      /^ *Dipole Moment *$/ { dip = 1 }
      dip && /Dipole moment .*A\.U\./ && mag == "" { mag = $3 }
      dip && $1 == "DMX" && mx == "" { mx = $2 }
      dip && $1 == "DMY" && my == "" { my = $2 }
      dip && $1 == "DMZ" && mz == "" { mz = $2 }
      END {
        if (e == "" || mag == "" || mx == "") { print "missing data for " name > "/dev/stderr"; exit 1 }
        printf "  %-16s %18s %10d %15s %15s %15s %15s\n", name, e, 2 * closed + open, mx, my, mz, mag
      }' "$name.nwout"
  done
} >"$out/reference.txt"

# geometries.txt: the geometry of every calculation in bohr (Molden [Atoms] AU) and angstrom
# (NWChem's factor 1.889725989 bohr per angstrom), atoms labelled symbol+position.
{
  echo "# Geometries of the NWChem RHF/6-31G* example wavefunctions, in the frame of the written"
  echo "# files. Atom labels are element symbol + position in the files. bohr from the Molden"
  echo "# [Atoms] AU section; angstrom = bohr / 1.889725989 (NWChem's factor)."
  for name in $all; do
    case $name in
      ethene-twisted) note="optimised ethene, H5 and H6 turned by 45 degrees about C1-C2; not reoptimised" ;;
      ethene-spherical) note="optimised ethene geometry (Cartesian basis), used with the spherical basis" ;;
      decane) note="optimised (task scf optimize, driver tight), chain turned onto the diagonal x = y = z" ;;
      *) note="optimised (task scf optimize, driver tight)" ;;
    esac
    echo
    echo "$name: $note"
    printf "%-5s %15s %15s %15s %15s %15s %15s\n" atom x/bohr y/bohr z/bohr x/angstrom y/angstrom z/angstrom
    molden_atoms "$name" | awk -v f=1.889725989 '
      { printf "%-5s %15.8f %15.8f %15.8f %15.8f %15.8f %15.8f\n", $1 NR, $2, $3, $4, $2 / f, $3 / f, $4 / f }' |
      sed 's/-\(0\.0*\)\( \|$\)/ \1\2/g'
  done
} >"$out/geometries.txt"

echo "done: $out" >&2
