# Sourced by the bench scripts: bench_molecule NAME prints the path of the bench molecule NAME
# (decane, cholesterol, c40h82), made once by tools/make-bench-molecules.sh into
# build/bench-molecules; without Psi4 or Open Babel to make a missing one it says so on
# standard error and fails. Needs $top, the top of the sources.
bench_molecule() {
  local molecules=$top/build/bench-molecules name=$1
  if [ ! -s "$molecules/$name.fchk" ]; then
    if command -v psi4 >/dev/null && command -v obabel >/dev/null; then
      echo "making $name.fchk with Psi4 into $molecules (once)" >&2
      "$top/tools/make-bench-molecules.sh" "$molecules" "$name" >&2
    else
      echo "skipped: $name.fchk is not in $molecules and Psi4 or Open Babel is missing to make" \
        "it (apt-get install psi4 openbabel)" >&2
      return 1
    fi
  fi
  echo "$molecules/$name.fchk"
}
