# Sourced by the tools/make-*.sh scripts that remake data files with quantum-chemistry
# programs: the repository, the programs they need, the output folder, one thread, and a
# scratch folder removed at the end (KEEP_SCRATCH=1 keeps it and names it on stderr).
#   source "$(dirname "${BASH_SOURCE[0]}")/make-common.sh"
#   need PROGRAM PACKAGE; output_folder GIVEN DEFAULT; scratch_folder NAME

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Stops unless PROGRAM is on the PATH, naming the Debian package that has it.
need() { command -v "$1" >/dev/null || { echo "$1 not found: apt-get install $2" >&2; exit 1; }; }

# Sets out to GIVEN (or DEFAULT when GIVEN is empty), made, as an absolute path.
output_folder() {
  out=${1:-$2}
  mkdir -p "$out"
  out=$(cd "$out" && pwd)
}

# Sets scratch to a new temporary folder, removed when the script ends, and goes there.
scratch_folder() {
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  if [ "${KEEP_SCRATCH:-0}" = 1 ]; then echo "scratch: $scratch" >&2; else trap 'rm -rf "$scratch"' EXIT; fi
  cd "$scratch"
}

# One process, one thread: the same numbers on every run.
export OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1 MKL_NUM_THREADS=1 LC_ALL=C
