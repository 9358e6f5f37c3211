#!/usr/bin/env bash
# cmake --install into a temporary prefix, then the installed programs on an example, as a
# user would run them: bondpath on ethene's wavefunction, bondprofile on its report,
# bondprofile-plot on the result, bondprofile-all and bondpath-batch on the molecule; and the
# manual pages and the README where they belong.
# Usage: test_install.sh BUILD_DIR SOURCE_DIR
set -u
build=$(realpath "$1") source=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=../check.sh
. "$(dirname "$0")/../check.sh"

prefix=$work/prefix
check "cmake --install" cmake --install "$build" --prefix "$prefix"
for f in bin/bondprofile bin/bondpath bin/bondprofile-plot bin/bondprofile-all bin/bondpath-batch share/doc/bondprofile/examples/bondpath-batch-slurm; do
  check "$f is executable" test -x "$prefix/$f"
done
for page in bondprofile bondpath bondprofile-plot bondprofile-all bondpath-batch; do
  check "manual page $page.1" grep -q "^\.TH \"\?${page^^}" "$prefix/share/man/man1/$page.1"
done
check "README installed" cmp -s "$source/README.md" "$prefix/share/doc/bondprofile/README.md"
for page in reference files development architecture; do
  check "docs/$page.md installed beside it" \
    cmp -s "$source/docs/$page.md" "$prefix/share/doc/bondprofile/docs/$page.md"
done
licences=$prefix/share/doc/bondprofile/3Dmol-licences.txt
check "3Dmol.js's licence installed" grep -q '^==== 3dmol .* (BSD-3-Clause) ====$' "$licences"
check "and those of the packages bundled in it" grep -q '^==== pako .* ====$' "$licences"

mkdir "$work/run"
cd "$work/run" || exit 1
"$prefix/bin/bondpath" "$source/examples/wavefunctions/ethene.wfn" C1 C2 >bondpath.out 2>&1
check "installed bondpath writes the report" grep -q 'Bond Path Analysis for C1-C2:' qx_pro.out
printf 'C1 C2 H3 H4 H5 H6\nn\n' | "$prefix/bin/bondprofile" >host.txt 2>/dev/null
check "installed bondprofile: exit 0" test $? = 0
check "installed bondprofile: the ellipticity at the bcp" grep -qx ' Ellipticity at the bcp is 0.445' host.txt
check "installed bondprofile: ends with PROG_FINISH" test "$(tail -n 1 host.txt)" = PROG_FINISH
"$prefix/bin/bondprofile-plot" >/dev/null 2>&1
check "installed bondprofile-plot draws" test -s profile.png
"$prefix/bin/bondpath" "$source/examples/wavefunctions/ethene.wfn" --all --output-dir all >/dev/null 2>&1
check "installed bondpath --all writes graph.html with 3Dmol.js inside" \
  grep -q '3Dmol.js .* (npm package 3dmol)' all/graph.html
# The scripts find the programs installed beside them, whatever the PATH holds.
env -u BONDPROFILE PATH=/usr/bin:/bin "$prefix/bin/bondprofile-all" all >all.txt 2>&1
check "installed bondprofile-all profiles every bond with the bondprofile beside it" \
  test "$(grep -c '^C[0-9]-[CH][0-9]' all.txt)" = 5 -a -s all/C1-C2/profile.csv -a -s all/C1-C2/profile.png
env -u BONDPATH "$prefix/bin/bondpath-batch" --output-dir batch "$source/examples/wavefunctions/ethene.wfn" 2>/dev/null
check "installed bondpath-batch runs the bondpath beside it" test "$(wc -l <batch/all-bonds.csv)" = 6
# The Python module, where the build has it: installed into the directory of the Python it
# was built for that lies on that Python's path under the build's own prefix, and it imports
# from the installed tree.
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
python_dir=$(cached BONDPATH_PYTHON_INSTALL_DIR) python=$(cached Python_EXECUTABLE)
if [ -n "$python_dir" ] && ls "$build"/python/bondpath*.so >/dev/null 2>&1; then
  check "the module bondpath installed with its stubs" \
    test -f "$(ls "$prefix/$python_dir"/bondpath*.so)" -a -f "$prefix/$python_dir/bondpath.pyi"
  check "its folder under $(cached CMAKE_INSTALL_PREFIX) is on $python's path" \
    "$python" -c "import sys; sys.exit(sys.argv[1] not in sys.path)" \
    "$(cached CMAKE_INSTALL_PREFIX)/$python_dir"
  check "import bondpath from the installed tree reads ethene" test "$(cd / && \
    PYTHONPATH="$prefix/$python_dir" "$python" -c "import bondpath, sys
assert bondpath.__file__.startswith(sys.argv[1]), bondpath.__file__
print(bondpath.read(sys.argv[2]).n_electrons)" "$prefix" "$source/examples/wavefunctions/ethene.wfn")" = 16.0
else
  echo "note: no Python module in this build: its installation is not checked"
fi
check "installed bondprofile --version" test "$("$prefix/bin/bondprofile" --version)" = "bondprofile $(sed -n 's/^project(bondprofile VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")"

finish
