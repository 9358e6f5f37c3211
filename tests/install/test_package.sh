#!/usr/bin/env bash
# Makes the package of a build with CPack into a temporary folder and lists what it holds:
# the Debian package of the native build, the zip of the Windows build.
# Usage: test_package.sh BUILD_DIR DEB|ZIP
set -u
build=$(realpath "$1") kind=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=../check.sh
. "$(dirname "$0")/../check.sh"

(cd "$work" && cpack -G "$kind" --config "$build/CPackConfig.cmake" -B "$work/out" >cpack.log 2>&1)
check "cpack -G $kind" test $? = 0
if [ "$kind" = DEB ]; then
  package=$(ls "$work"/out/*.deb 2>/dev/null | head -n 1)
  check "a .deb was made" test -n "$package"
  dpkg-deb -c "$package" | awk '{print $NF}' >"$work/list"
  dpkg-deb -f "$package" Package Version Depends Recommends >"$work/fields"
  check "package name" grep -qx 'Package: bondprofile' "$work/fields"
  check "recommends gnuplot" grep -q '^Recommends: gnuplot-nox' "$work/fields"
  check "recommends GNU parallel, which bondpath-batch runs" grep -q '^Recommends: .*parallel' "$work/fields"
  for f in ./usr/bin/bondprofile ./usr/bin/bondpath ./usr/bin/bondprofile-plot ./usr/bin/bondprofile-all \
           ./usr/bin/bondpath-batch ./usr/share/man/man1/bondprofile.1 ./usr/share/man/man1/bondpath.1 \
           ./usr/share/man/man1/bondprofile-plot.1 ./usr/share/man/man1/bondprofile-all.1 \
           ./usr/share/man/man1/bondpath-batch.1 \
           ./usr/share/doc/bondprofile/README.md ./usr/share/doc/bondprofile/3Dmol-licences.txt \
           ./usr/share/doc/bondprofile/examples/bondpath-batch-slurm; do
    check "holds $f" grep -qxF "$f" "$work/list"
  done
  check "no test program" bash -c "! grep -q 'test' '$work/list'"
else
  package=$(ls "$work"/out/*.zip 2>/dev/null | head -n 1)
  check "a .zip was made" test -n "$package"
  (cd "$work" && cmake -E tar tf "$package") | sort >"$work/list"
  check "holds exactly the two programs, the README and 3Dmol.js's licences" \
    test "$(tr '\n' ' ' <"$work/list")" = "3Dmol-licences.txt README-windows.txt bondpath.exe bondprofile.exe "
fi
finish
