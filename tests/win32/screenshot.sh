#!/usr/bin/env bash
# Takes a picture of the reference-atom dialog of bondprofile.exe as Windows
# draws it (under Wine, in an 800x600 virtual desktop, so the window has its
# caption), e.g. for docs/dialog-windows.png:
#
#   screenshot.sh --program bondprofile.exe --host qxhost.exe --output dialog.png
#
# The stand-in host stays hidden and cancels the dialog once the pictures are
# taken. Needs what e2e.sh needs, plus xwd and ImageMagick's convert.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
program='' host='' output='' report=$here/reports/two_carbons.out
while [ $# -gt 0 ]; do
    case $1 in
    --program) program=$2; shift 2 ;;
    --host) host=$2; shift 2 ;;
    --output) output=$2; shift 2 ;;
    --report) report=$2; shift 2 ;;
    *) sed -n '2,9p' "$0"; exit 2 ;;
    esac
done
[ -n "$program" ] && [ -n "$host" ] && [ -n "$output" ] || { sed -n '2,9p' "$0"; exit 2; }
output=$(cd "$(dirname "$output")" && pwd)/$(basename "$output")

state=$(mktemp -d "${TMPDIR:-/tmp}/bondprofile-shot.XXXXXX")
trap 'bash "$here/e2e.sh" cleanup --state "$state"; rm -rf "$state"' EXIT
bash "$here/e2e.sh" setup --state "$state"
. "$state/session"
export WINEPREFIX=$prefix DISPLAY=$display WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

mkdir -p "$state/work"
cp "$report" "$state/work/qx_pro.out"
printf 'wait_ms=6000\naction=cancel\n' >"$state/script"
winpath() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }

# Host, program and pictures share the one virtual desktop "shot".
desktop=/desktop=shot,800x600
wine explorer "$desktop" "$host" "$(winpath "$state/host.log")" \
    --script "$(winpath "$state/script")" --lifetime 60 >"$state/host.out" 2>&1 </dev/null &
for ((i = 0; i < 100; ++i)); do
    [ -f "$state/host.log" ] && break
    sleep 0.1
done
(cd "$state/work" && wine explorer "$desktop" "$program" >"$state/program.out" 2>&1 </dev/null) &
program_pid=$!

# The caret blinks: of a few pictures keep the one whose edit field shows
# the most colours, i.e. the caret.
sleep 3
best='' best_colours=0
for ((k = 0; k < 6; ++k)); do
    xwd -root -silent | convert xwd:- -crop 800x600+0+0 +repage "$state/shot$k.png"
    colours=$(convert "$state/shot$k.png" -crop 240x30+290+320 +repage -format '%k' info:)
    if [ "$colours" -gt "$best_colours" ]; then
        best=$state/shot$k.png best_colours=$colours
    fi
    sleep 0.3
done
# Only the dialog, on a strip of the desktop around it.
background=$(convert "$best" -format '%[pixel:p{0,0}]' info:)
convert "$best" -trim +repage -bordercolor "$background" -border 16 "$output"
wait "$program_pid" || true
echo "dialog picture: $output"
