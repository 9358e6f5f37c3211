#!/usr/bin/env bash
# The README and the pages of docs/: every relative link finds its file (and its heading, for a
# #fragment), every option that a program's --help names is in the reference, and the README's
# quick start (the blocks after "<!-- run: quick start -->") runs as written.
# Usage: test_docs.sh SOURCE_DIR BONDPATH BONDPROFILE
set -u
source=$(realpath "$1") bondpath=$(realpath "$2") bondprofile=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=../check.sh
. "$(dirname "$0")/../check.sh"

pages=("$source/README.md" "$source"/docs/*.md)

# The lines of a page outside its fenced code blocks.
prose() { awk '/^```/ { fenced = !fenced; next } !fenced' "$1"; }
# A heading's fragment as the renderers make it: lower case, punctuation dropped, blanks as -.
slug() { tr 'A-Z' 'a-z' | sed 's/[^a-z0-9 _-]//g; s/ /-/g'; }
anchors() { prose "$1" | grep '^#' | sed 's/^#* *//' | slug; }

for page in "${pages[@]}"; do
  name=${page#"$source"/}
  while read -r target; do
    case $target in http://* | https://* | mailto:*) continue ;; esac
    file=${target%%#*} fragment=
    [ "$file" = "$target" ] || fragment=${target#*#}
    if [ -z "$file" ]; then path=$page; else path=$(dirname "$page")/$file; fi
    if [ ! -e "$path" ]; then
      check "$name: the link $target finds its file" false
    elif [ -n "$fragment" ]; then
      check "$name: the link $target finds its heading" grep -qxF -- "$fragment" <(anchors "$path")
    fi
  done < <(prose "$page" | grep -o '](\([^)]*\))' | sed 's/^](//; s/)$//')
done
check "the README links to the reference" grep -qF '](docs/reference.md)' "$source/README.md"

# Every option of every program, in the reference.
reference=$source/docs/reference.md
for program in "$bondpath" "$bondprofile" "$source"/tools/bondprofile-plot \
               "$source"/tools/bondprofile-all "$source"/tools/bondpath-batch \
               "$source"/tools/bondpath-batch-slurm; do
  options=$("$program" --help 2>&1 | grep -o -- '--[a-z][a-z0-9-]*' | sort -u)
  check "$(basename "$program") --help names options" test -n "$options"
  for option in $options; do
    check "$(basename "$program") $option is in the reference" \
      grep -qE -- "${option}([^a-z0-9-]|\$)" "$reference"
  done
done

# The quick start, as the README writes it, from a copy of the top of the sources (the PATH
# that its first line sets is this build's).
quick=$work/quick.sh
awk '/^<!-- run: quick start -->$/ { want = 1; next }
     want && /^```/ { if (inside) { want = 0; inside = 0 } else inside = 1; next }
     inside' "$source/README.md" | grep -v '^export PATH=' >"$quick"
check "the README has a quick start" test -s "$quick"
mkdir "$work/top" "$work/bin"
ln -s "$source/examples" "$work/top/examples"
ln -s "$bondpath" "$work/bin/bondpath"
ln -s "$bondprofile" "$work/bin/bondprofile"
(cd "$work/top" && PATH=$work/bin:$source/tools:$PATH bash -e "$quick") >"$work/quick.log" 2>&1
status=$?
check "the quick start runs (status $status)" test "$status" = 0
[ "$status" = 0 ] || cat "$work/quick.log"
check "it draws the profile" test -s "$work/top/my-bond/profile.png"
check "and the molecular graph" test -s "$work/top/my-bond/benzene/graph.png"
check "and the NCI scatter plot" test -s "$work/top/my-bond/water-nci/nci.png"
finish
