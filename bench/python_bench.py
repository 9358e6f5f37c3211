"""density() of the Python module on 10^6 points of a wavefunction (default: decane), on one
core and on every core, beside the C++ block evaluator alone on points of the same kind
(bondpath_bench --block: its "block hessian" line and its every-core table). The points: 4x4x4
bricks of a 0.1-bohr grid over the nuclei's box and 3 bohr beyond, the bricks in random order,
as the C++ bench takes them; density() sorts them into its blocks itself.
Usage: python_bench.py BONDPATH_BENCH WAVEFUNCTION [POINTS]   (run by run-python-bench.sh)"""
import os
import re
import subprocess
import sys
import time

import numpy as np

import bondpath


def bricks(atoms, most):
    xyz = atoms[["x", "y", "z"]].to_numpy()
    low, high = xyz.min(axis=0) - 3.0, xyz.max(axis=0) + 3.0
    h, n = 0.1, 4
    axes = [np.arange(low[a], high[a], h * n) for a in range(3)]
    corners = np.stack(np.meshgrid(*axes, indexing="ij"), axis=-1).reshape(-1, 3)
    np.random.default_rng(3).shuffle(corners)
    offsets = h * np.stack(np.meshgrid(*[np.arange(n)] * 3, indexing="ij"), axis=-1).reshape(-1, 3)
    corners = corners[: most // len(offsets)]
    return (corners[:, None, :] + offsets[None, :, :]).reshape(-1, 3)


def best_rate(wf, points, threads, repeats=3):
    wf.density(points[:10000], threads=threads)
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        wf.density(points, threads=threads)
        best = min(best, time.perf_counter() - start)
    return len(points) / best


def main():
    bench, path = sys.argv[1], sys.argv[2]
    count = int(float(sys.argv[3])) if len(sys.argv) > 3 else 1000000
    wf = bondpath.read(path)
    points = np.ascontiguousarray(bricks(wf.atoms, count))
    one = best_rate(wf, points, 1, repeats=1)
    every = best_rate(wf, points, None)
    run = subprocess.run([bench, "--block", path], capture_output=True, text=True,
                         check=True).stdout
    cpp_one = float(re.search(r"^block hessian (\S+)", run, re.M).group(1))
    every_core = re.search(r"^every core.*\n(?:.*\n)*?\s+hessian\s+(\S+) points/s", run, re.M)
    cpp_every = float(every_core.group(1))
    cores = len(os.sched_getaffinity(0))
    print(f"{os.path.basename(path)}: density() with the Hessian on {len(points)} points, "
          f"against the C++ block evaluator alone (load average {os.getloadavg()[0]:.1f})")
    for label, py, cpp in [("one core", one, cpp_one), (f"every core ({cores})", every, cpp_every)]:
        print(f"  {label:<16} Python {py:11.4e} points/s ({len(points) / py:6.2f} s), "
              f"C++ {cpp:11.4e} points/s: Python at {100 * py / cpp:.0f}% of C++")


if __name__ == "__main__":
    main()
