#!/usr/bin/env bash
# Benchmark of the Python module (figures, not a test): density() with the Hessian on 10^6
# points of decane (or the files named), on one core and on every core, against the C++ block
# evaluator alone on points of the same kind (bench/python_bench.py says which).
# Usage: bench/run-python-bench.sh [WAVEFUNCTION [POINTS]]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
cmake --preset native >/dev/null
cmake --build --preset native --target bondpath_bench bondpath_python -j "$(nproc)" >/dev/null
python=$(sed -n 's/^Python_EXECUTABLE:[A-Z]*=//p' build/native/CMakeCache.txt)
PYTHONPATH=build/native/python "${python:-python3}" bench/python_bench.py build/native/bondpath_bench \
  "${1:-examples/wavefunctions/decane.wfn}" "${2:-1e6}"
