#!/usr/bin/env bash
# Draws the ellipticity and phi profiles of a run from its data files, as
# the graph file lays them out: ellipticity on the left axis, phi on the
# right, against the signed distance from the bond critical point.
# Usage: tools/plot-profiles.sh [run folder] [output png] [title]
set -euo pipefail
bash "$(dirname "$0")/../tools/install-deps.sh" dev
top=$(cd "$(dirname "$0")/.." && pwd)
run=${1:-$top/build/demo}
out=${2:-$top/docs/ethene-profile.png}
title=${3:-Ethene C(1)-C(2), promolecule density, reference: molecular plane}
gnuplot <<GP
set terminal pngcairo size 800,450 font "DejaVu Sans,10"
set output "$out"
set title "$title"
set xlabel "Distance from the BCP (Angstrom)"
set ylabel "Bond ellipticity"
set y2label "phi (deg)"
set y2range [0:95]
set y2tics 0,15,90
set ytics nomirror
set key bottom center box opaque
set grid
plot "$run/dplot_el.dat" every ::1 using 1:2 with linespoints pt 7 ps 0.5 lw 2 title "ellipticity", \
     "$run/dplot_phi.dat" every ::1 using 1:2 axes x1y2 with lines lw 2 dt 2 title "phi"
GP
echo "wrote $out"
