#!/usr/bin/env bash
# The demo, in build/demo/: bondpath writes the report of the C=C bond of ethene from
# NWChem's HF/6-31G* wavefunction, then bondprofile profiles it with the dialog answered on
# standard input (the six atoms of the molecular plane). Prints bondpath's summary, the
# host lines and the files written, then where the programs are and how to put them on the
# PATH. Needs no terminal.
# Usage: tools/demo.sh [build folder]   (default: build/native)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build/native}" && pwd)  # where bondpath and bondprofile were built
wavefunction="$top/examples/wavefunctions/ethene.wfn"
demo="$top/build/demo"

rm -rf "$demo"
mkdir -p "$demo"
cp "$wavefunction" "$demo/"
cd "$demo"

echo "== bondpath ethene.wfn C1 C2 (HF/6-31G* wavefunction of ethene, the C=C bond)"
"$build/bondpath" ethene.wfn C1 C2
echo "== bondprofile on qx_pro.out"
echo "== dialog answers: atom names 'C1 C2 H3 H4 H5 H6' (the molecular plane), reverse: n"
status=0
printf 'C1 C2 H3 H4 H5 H6\nn\n' | "$build/bondprofile" > host-lines.txt 2> dialog.txt || status=$?
echo "== lines sent to the host window"
cat host-lines.txt
echo "== exit status $status"
echo "== files written in build/demo/"
for f in qx_pro.out gaussian.coords dplot_el.dat dplot_rho.dat dplot_lap.dat dplot_phi.dat \
         dplot_l1.dat dplot_l2.dat dplot_l3.dat dplot_prof.grf profile.csv; do
  if [ -f "$f" ]; then printf '  %-16s %8d bytes\n' "$f" "$(wc -c < "$f")"; fi
done
echo "== phi near the bcp (Angstrom, degrees): the pi axis stands perpendicular to the plane"
awk 'NR > 1 && $1 >= -0.08 && $1 <= 0.08 { printf "  %10.4f %8.3f\n", $1, $2 }' dplot_phi.dat
echo "== draw it with: tools/bondprofile-plot build/demo"
cat <<TEXT
== the programs are in $build:
     bondpath, bondprofile (and $top/tools/bondprofile-plot)
   to run them from any folder, put them on the PATH for this shell:
     export PATH="$build:$top/tools:\$PATH"
   or install them with their manual pages (~/.local/bin is on the PATH of most systems):
     cmake --install ${build#"$top"/} --prefix ~/.local
TEXT
exit "$status"
