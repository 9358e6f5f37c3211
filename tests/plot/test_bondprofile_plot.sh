#!/usr/bin/env bash
# bondprofile-plot on real runs of bondprofile: the pictures it writes, their title from the
# bond's atom names (swapped on a reversed run, as the graph file swaps them), the reversed
# run drawn reversed, the detail panel, the overlay of several folders, phi only where the
# ellipticity is large enough, its refusal of stale files and of unfinished runs, and its
# messages for a folder without data, for --help and for a bad option.
# Usage: test_bondprofile_plot.sh BONDPROFILE PLOT EXAMPLES_DIR
set -u
bondprofile=$(realpath "$1") plot=$(realpath "$2") examples=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=../check.sh
. "$(dirname "$0")/../check.sh"

run_profile() { # folder, answers[, report]
  mkdir -p "$1"
  cp "$examples/${3:-ethene-cc.out}" "$1/qx_pro.out"
  (cd "$1" && printf '%b' "$2" | "$bondprofile" >/dev/null 2>&1)
}

# Where the curve titled $2 in the SVG $1 has its smallest value (the largest SVG y): left
# or right of the middle of its x extent. The first two points are the legend's sample.
low_side() {
  awk -v title="<title>$2</title>" 'index($0, title) { g = 1 } g && / d=.M[0-9]/ { p = 1 } p { print } p && /\/>/ { exit }' "$1" |
    grep -oE '[ML][0-9.]+,[0-9.]+' | tr -d ML | tail -n +3 |
    awk -F, 'NR == 1 { lo = hi = $1 } { if ($1 < lo) lo = $1; if ($1 > hi) hi = $1; if ($2 > my) { my = $2; mx = $1 } }
             END { print (NR < 5 ? "none" : mx < (lo + hi) / 2 ? "left" : "right") }'
}

run_profile "$work/plain" 'C1 C2 H3 H4 H5 H6\nn\n'
out=$("$plot" "$work/plain" 2>&1)
check "plain run: exit 0" test $? = 0
check "plain run: says what it wrote" grep -q "wrote $work/plain/profile.png and $work/plain/profile.svg" <<<"$out"
check "profile.png is a PNG" test "$(head -c 8 "$work/plain/profile.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a
check "title names the bond" grep -q 'Bond C1-C2: ellipticity and phi' "$work/plain/profile.svg"
check "both curves drawn" grep -q "'phi'\|>phi<" "$work/plain/profile.svg"
check "phi on the right axis" grep -q 'phi (degrees)' "$work/plain/profile.svg"
check "no detail panel by default" bash -c "! grep -q 'Laplacian' '$work/plain/profile.svg'"

run_profile "$work/reversed" 'C1 C2 H3 H4 H5 H6\ny\n'
"$plot" --detail "$work/reversed" >/dev/null 2>&1
check "reversed run: names swapped" grep -q 'Bond C2-C1' "$work/reversed/profile.svg"
check "detail panel: Laplacian" grep -q 'Laplacian' "$work/reversed/profile.svg"
check "detail panel: lambda3" grep -q 'lambda3' "$work/reversed/profile.svg"

"$plot" --output "$work/named" --title "My bond" "$work/plain" >/dev/null 2>&1
check "--output and --title" grep -q 'My bond' "$work/named.svg"

# Twisted ethene: phi is smallest on the C1 side (negative distances), so a reversed run,
# drawn reversed, has it on the right.
run_profile "$work/twisted" 'C1 C2 H3 H4\nn\n' ethene-twisted-cc.out
run_profile "$work/twisted-reversed" 'C1 C2 H3 H4\ny\n' ethene-twisted-cc.out
"$plot" "$work/twisted" >/dev/null 2>&1 && "$plot" "$work/twisted-reversed" >/dev/null 2>&1
check "forward run: phi lowest on the left" test "$(low_side "$work/twisted/profile.svg" phi)" = left
check "reversed run: drawn reversed, phi lowest on the right" test "$(low_side "$work/twisted-reversed/profile.svg" phi)" = right

out=$(cd "$work" && "$plot" --twist plain twisted 2>&1)
check "overlay: exit 0" test $? = 0
check "overlay: written in the current folder" grep -q "wrote profile-overlay.png and profile-overlay.svg" <<<"$out"
for legend in 'C1-C2 (plain): ellipticity' 'C1-C2 (plain): twist' 'C1-C2 (twisted): ellipticity' 'C1-C2 (twisted): twist'; do
  check "overlay legend: $legend" grep -q "<title>$legend</title>" "$work/profile-overlay.svg"
done
check "overlay: twist on the right axis" grep -q 'twist (degrees)' "$work/profile-overlay.svg"
check "overlay: twisted ethene's twist rises along the path" test "$(low_side "$work/profile-overlay.svg" 'C1-C2 (twisted): twist')" = left

# The values at the bottom and the top of the right axis: its tick marks (the path before each
# label that gnuplot anchors at its start) map pixels to values, and the frame (the closed path)
# gives the axis's ends.
right_axis_range() { axis_range "$1" start; }
left_axis_range() { axis_range "$1" end; }
axis_range() { # SVG, the anchor of the axis's labels: start (right axis) or end (left)
  awk -v anchor="text-anchor=\"$2\"" '/Z  .\/>/ && match($0, /d=.M[0-9.]+,[0-9.]+ L[0-9.]+,[0-9.]+/) {
         split(substr($0, RSTART + 4, RLENGTH - 4), p, /[ ,L]+/); top = p[2]; bottom = p[4] }
       index($0, anchor) && match($0, /d=.M[0-9.]+,[0-9.]+/) {
         split(substr($0, RSTART + 4, RLENGTH - 4), q, ","); y = q[2]; label = 1; next }
       label && match($0, />[ ]?-?[0-9.]+</) { n++; ys[n] = y; vs[n] = substr($0, RSTART + 1, RLENGTH - 2) + 0; label = 0 }
       END { if (n < 2) { print "none none"; exit }
             k = (vs[n] - vs[1]) / (ys[n] - ys[1])
             printf "%.2f %.2f\n", vs[1] + k * (bottom - ys[1]), vs[1] + k * (top - ys[1]) }' "$1"
}
# A twist that is flat but for rounding (1e-4 degrees, as allene's) must look flat: the axis
# spans at least -5 to 5 degrees, and so does that of a real twist of 2.5 degrees.
mkdir -p "$work/flat-twist"
cp -p "$work/plain"/* "$work/flat-twist/"
rm "$work/flat-twist"/profile.*
awk -F, -v OFS=, 'NR > 1 && $12 != "" { $12 = NR % 2 ? 1e-4 : -1e-4 } { print }' \
  "$work/plain/profile.csv" >"$work/flat-twist/profile.csv"
"$plot" --twist "$work/flat-twist" >/dev/null 2>&1
for svg in flat-twist/profile.svg profile-overlay.svg; do
  read -r low high <<<"$(right_axis_range "$work/$svg")"
  check "$svg: the twist axis spans -5 to 5 degrees at least ($low to $high)" \
    awk -v l="$low" -v h="$high" 'BEGIN { exit !(l <= -4.99 && h >= 4.99) }'
done

# phi runs from 0 to 90 degrees: its axis reaches beyond both, so that a phi of 0 (along
# ethene's C-C, the reference plane holding the axis) is drawn inside the frame, not on it.
read -r low high <<<"$(right_axis_range "$work/plain/profile.svg")"
check "the phi axis reaches beyond 0 and 90 degrees ($low to $high)" \
  awk -v l="$low" -v h="$high" 'BEGIN { exit !(l < -1 && h > 91) }'

# The largest vertical step, in pixels, between neighbouring points of the curve titled $2
# in the SVG $1 (a break, M, starts afresh; the legend's sample is skipped).
largest_step() {
  awk -v title="<title>$2</title>" 'index($0, title) { g = 1 } g && / d=.M[0-9]/ { p = 1 } p { print } p && /\/>/ { exit }' "$1" |
    grep -oE '[ML][0-9.]+,[0-9.]+' | tail -n +3 |
    awk -F, '{ y = $2 + 0; if (substr($1, 1, 1) == "L" && n) { d = y - py; if (d < 0) d = -d; if (d > m) m = d }
              py = y; n = 1 } END { printf "%.1f\n", m }'
}

# Fe1-C2 of ferrocene (B3LYP/def2-SVP, tests/bondpath/psi4/make-report-files.sh): lambda2 >= 0
# at 9 points along the path, where the ellipticity has no meaning; beside them, where lambda2
# is just below 0, it runs to 149; at the bcp it is 1.336. And at -0.09 Angstrom lambda1 and
# lambda2 cross between two points: the axis turns by 90 degrees from one to the next.
mkdir -p "$work/fe-c"
cp "$(dirname "$0")/ferrocene-fe1-c2.out" "$work/fe-c/qx_pro.out"
warning=$(cd "$work/fe-c" && printf '\nn\n' | "$bondprofile" 2>&1 >/dev/null)
check "Fe-C: bondprofile warns of lambda2 >= 0" grep -qF 'bondprofile: lambda2 >= 0 at 9 of 75 points, between 0.13229127 and 0.34391463 Angstrom from the bcp: the ellipticity has no meaning there' <<<"$warning"
# The report's own eigenvalues (bondpath's, not bondprofile's JACOBI) say where lambda2 >= 0;
# profile.csv leaves the ellipticity empty at those points and nowhere else.
report_count=$(awk '$1 == "Eigenvalues" && $2 == ":" && $4 + 0 >= 0 { n++ } END { print n + 0 }' "$work/fe-c/qx_pro.out")
empty=$(awk -F, 'NR > 1 && $10 == "" { n++ } END { print n + 0 }' "$work/fe-c/profile.csv")
check "Fe-C: profile.csv leaves the ellipticity empty where lambda2 >= 0 ($empty, the report $report_count)" \
  test "$empty" = "$report_count" -a "$empty" = 9
check "Fe-C: the empty ellipticities are those of lambda2 >= 0" \
  awk -F, 'NR > 1 && (($10 == "") != ($8 + 0 >= 0)) { bad = 1 } END { exit bad }' "$work/fe-c/profile.csv"
# bondprofile's own data files keep every value, as they always have.
check "Fe-C: dplot_el.dat keeps a value at every point" \
  awk 'NR == 1 { n = $1; next } NF == 2 && $2 ~ /[0-9]/ { k++ } END { exit !(k == n && n == 75) }' "$work/fe-c/dplot_el.dat"
check "Fe-C: dplot_el.dat keeps the values where lambda2 >= 0" grep -q -- '-128.79' "$work/fe-c/dplot_el.dat"
check "Fe-C: dplot_prof.grf keeps them too" grep -q -- '-128.79' "$work/fe-c/dplot_prof.grf"
"$plot" "$work/fe-c" >/dev/null 2>&1
check "Fe-C: drawn" test -s "$work/fe-c/profile.svg"
check "Fe-C: the stretch where lambda2 >= 0 is marked" grep -q '<title>λ2 ≥ 0: ellipticity undefined</title>' "$work/fe-c/profile.svg"
read -r low high <<<"$(left_axis_range "$work/fe-c/profile.svg")"
check "Fe-C: the ellipticity axis holds the bcp's 1.336 readably ($low to $high, not -150 to 150)" \
  awk -v l="$low" -v h="$high" 'BEGIN { exit !(h > 1.336 && h < 20 && l > -2 && l < 0) }'
"$plot" --twist --output "$work/fe-c/twist" "$work/fe-c" >/dev/null 2>&1
read -r low high <<<"$(right_axis_range "$work/fe-c/twist.svg")"
check "Fe-C: a twist of 90 degrees lies inside the frame ($low to $high)" \
  awk -v l="$low" -v h="$high" 'BEGIN { exit !(h > 91 && l < -1) }'
check "Fe-C: the crossing of lambda1 and lambda2 is marked" grep -q '<title>λ1/λ2 crossing</title>' "$work/fe-c/twist.svg"
step=$(largest_step "$work/fe-c/twist.svg" twist)
check "Fe-C: the twist curve breaks at the crossing (largest step $step px)" awk -v s="$step" 'BEGIN { exit !(s < 30) }'
step=$(largest_step "$work/twisted/profile.svg" phi)
check "twisted ethene: phi unbroken, no crossing ($step px)" bash -c "! grep -q 'crossing' '$work/twisted/profile.svg'"

"$plot" --min-ellipticity 0.5 --output "$work/no-phi" "$work/plain" >/dev/null 2>&1
check "--min-ellipticity above the largest ellipticity: no phi curve" bash -c "! grep -q '<title>phi</title>' '$work/no-phi.svg'"
check "--min-ellipticity: the ellipticity still drawn" grep -q '<title>ellipticity</title>' "$work/no-phi.svg"

refused() { # what, expected message, plot arguments...
  local what=$1 message=$2 msg status
  shift 2
  rm -f "$work/refused.png"
  msg=$("$plot" --output "$work/refused" "$@" 2>&1)
  status=$?
  check "$what: exit 1" test $status = 1
  check "$what: says why" grep -qF "$message" <<<"$msg"
  check "$what: nothing drawn" test ! -e "$work/refused.png"
}
run_profile "$work/stale" 'C1 C2 H3 H4 H5 H6\nn\n'
touch -d "@$(($(date +%s) + 5))" "$work/stale/qx_pro.out"  # a new report after the run
refused "report newer than the profile" "$work/stale/profile.csv is older than $work/stale/qx_pro.out" "$work/stale"
refused "overlay with one stale folder" "$work/stale/profile.csv is older than" "$work/plain" "$work/stale"

run_profile "$work/cancelled" 'C1 C2 H3 H4 H5 H6\nn\n'
(cd "$work/cancelled" && "$bondprofile" </dev/null >/dev/null 2>&1)
refused "cancelled last run" "the last run of bondprofile in $work/cancelled did not finish: profile.csv is missing" "$work/cancelled"
run_profile "$work/bad-ref" 'C1 C2 H3 H4 H5 H6\nn\n'
(cd "$work/bad-ref" && "$bondprofile" --ref X9 >/dev/null 2>&1)
# A refused --ref is a usage error, which leaves the earlier run's files as they were.
"$plot" --output "$work/bad-ref-drawn" "$work/bad-ref" >/dev/null 2>&1
check "last run refused its --ref: the earlier run drawn" test $? = 0 -a -s "$work/bad-ref-drawn.png"
run_profile "$work/old-table" 'C1 C2 H3 H4 H5 H6\nn\n'
touch -d "@$(($(date +%s) + 5))" "$work/old-table/dplot_phi.dat"  # a run that stopped later
refused "data file newer than the table" "$work/old-table/dplot_phi.dat is newer than profile.csv" "$work/old-table"

# A report without a units line leaves an older gaussian.coords as it was: noted, not drawn.
mkdir -p "$work/no-units"
touch -d '2020-01-01' "$work/no-units/gaussian.coords"
run_profile "$work/no-units" '\nn\n' benzene-ch.out
msg=$("$plot" "$work/no-units" 2>&1)
check "old gaussian.coords: drawn all the same" test $? = 0
check "old gaussian.coords: noted" grep -q "note: $work/no-units/gaussian.coords is older than qx_pro.out" <<<"$msg"

mkdir -p "$work/empty"
msg=$("$plot" "$work/empty" 2>&1)
check "empty folder: exit 1" test $? = 1
check "empty folder: clear message" grep -q "^bondprofile-plot: no profile data in $work/empty: dplot_el.dat is missing (bondprofile writes it)$" <<<"$msg"
check "empty folder: nothing written" test ! -e "$work/empty/profile.png"

help=$("$plot" --help)
check "--help: exit 0" test $? = 0
check "--help: usage" grep -q '^Usage: bondprofile-plot' <<<"$help"
"$plot" --frobnicate >/dev/null 2>&1
check "unknown option: exit 2" test $? = 2

finish
