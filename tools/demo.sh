#!/usr/bin/env bash
# The demo: the native program on the ethene example in build/demo/, the
# dialog answered on standard input with the six atoms of the molecular
# plane. Prints the host lines and the files written. Needs no terminal.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
report="$top/examples/ethene-cc-au.out"
demo="$top/build/demo"

rm -rf "$demo"
mkdir -p "$demo"
cp "$report" "$demo/qx_pro.out"
cd "$demo"

echo "== bondprofile on $(basename "$report") (C=C bond of ethene)"
echo "== dialog answers: atom names 'C(1) C(2) H(1) H(2) H(3) H(4)', reverse: n"
status=0
printf 'C(1) C(2) H(1) H(2) H(3) H(4)\nn\n' | "$top/build/native/bondprofile" > host-lines.txt 2> dialog.txt || status=$?
echo "== lines sent to the host window"
cat host-lines.txt
echo "== exit status $status"
echo "== files written in build/demo/"
for f in gaussian.coords dplot_el.dat dplot_rho.dat dplot_lap.dat dplot_phi.dat \
         dplot_l1.dat dplot_l2.dat dplot_l3.dat dplot_prof.grf; do
  if [ -f "$f" ]; then printf '  %-16s %8d bytes\n' "$f" "$(wc -c < "$f")"; fi
done
exit "$status"
