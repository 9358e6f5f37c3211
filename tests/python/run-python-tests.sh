#!/usr/bin/env bash
# The Python module's tests (pytest, its own exit status and closing line) or its notebook run
# headless (nbconvert, failing on any error in a cell), the build's module first on the path.
# Exits 77, which ctest counts as skipped, naming the missing package where the Python lacks
# one (tools/install-deps.sh native installs them).
# Usage: run-python-tests.sh PYTHON MODULE_DIR pytest|notebook ARGUMENTS...
set -u
python=$1 module_dir=$2 mode=$3
shift 3
case $mode in
  pytest) needs="numpy pandas pytest" ;;
  notebook) needs="numpy pandas matplotlib nbconvert ipykernel" ;;
  *) echo "usage: run-python-tests.sh PYTHON MODULE_DIR pytest|notebook ARGUMENTS..." >&2; exit 2 ;;
esac
for m in $needs; do
  if ! "$python" -c "import $m" 2>/dev/null; then
    echo "skipped: $python has no module $m (tools/install-deps.sh native installs it)"
    exit 77
  fi
done
export PYTHONPATH=$module_dir${PYTHONPATH:+:$PYTHONPATH} PYTHONDONTWRITEBYTECODE=1
if [ "$mode" = pytest ]; then
  exec "$python" -m pytest -p no:cacheprovider -q -rs "$@"
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$python" -m nbconvert --to notebook --execute --ExecutePreprocessor.timeout=300 \
  --output-dir "$out" "$@"
