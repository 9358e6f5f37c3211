# density() and energy_densities() against the program's single-point values (the bcps of
# bonds.csv and the points of each energy.csv, which the one-point engine wrote), against
# finite differences of themselves, and for what a caller of many points relies on: the order
# of the points kept, the same numbers on one thread and on many, 100,000 points in one call
# with memory that grows with the arrays alone, the GIL released, and the speed per point
# against one call per point.
import os
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import bondpath
from conftest import read_table

ANGSTROM_PER_BOHR = 0.529177249  # the factor energy.csv's x, y, z were written with


@pytest.fixture(scope="module")
def ethene(examples):
    return bondpath.read(str(examples / "ethene.wfn"))


@pytest.fixture(scope="module")
def cloud():
    return np.random.default_rng(7).uniform(-4.0, 4.0, size=(3000, 3))


@pytest.mark.parametrize("name", ["ethene.wfn", "water-dimer.wfn", "formaldehyde.molden"])
def test_density_equals_the_single_point_values_of_the_program(name, examples, run_all):
    folder = run_all(name)
    wf = bondpath.read(str(examples / name))
    bonds = read_table(folder / "bonds.csv")
    d = wf.density(bonds[["x", "y", "z"]].to_numpy())
    eigen = np.linalg.eigvalsh(d["hessian"])
    np.testing.assert_allclose(d["rho"], bonds.rho, rtol=1e-10)
    np.testing.assert_allclose(np.trace(d["hessian"], axis1=1, axis2=2), bonds.laplacian, rtol=1e-9)
    np.testing.assert_allclose(eigen, bonds[["lambda1", "lambda2", "lambda3"]], rtol=1e-9)
    assert np.max(np.abs(d["gradient"])) < 1e-8  # they are critical points
    for bond in bonds.bond:
        energy = read_table(folder / bond / "energy.csv")
        points = energy[["x", "y", "z"]].to_numpy() / ANGSTROM_PER_BOHR
        d = wf.density(points)
        e = wf.energy_densities(points)
        scale = np.max(np.abs(energy.rho))
        np.testing.assert_allclose(d["rho"], energy.rho, rtol=1e-11, atol=1e-13 * scale)
        lap = np.trace(d["hessian"], axis1=1, axis2=2)
        np.testing.assert_allclose(lap, energy.laplacian, rtol=1e-10,
                                   atol=1e-12 * np.max(np.abs(lap)))
        for key, column in [("G", "g_kinetic"), ("V", "v_potential"), ("H", "h_energy")]:
            ref = energy[column].to_numpy()
            np.testing.assert_allclose(e[key], ref, rtol=1e-10, atol=1e-12 * np.max(np.abs(ref)))


def test_derivatives_are_those_of_the_density(ethene, cloud):
    x = cloud[:200]
    d = ethene.density(x)
    step = 1e-4
    for axis in range(3):
        shift = np.zeros(3)
        shift[axis] = step
        up, down = ethene.density(x + shift), ethene.density(x - shift)
        np.testing.assert_allclose(
            (up["rho"] - down["rho"]) / (2 * step), d["gradient"][:, axis], rtol=1e-5, atol=1e-7
        )
        np.testing.assert_allclose(
            (up["gradient"] - down["gradient"]) / (2 * step), d["hessian"][:, axis, :],
            rtol=1e-5, atol=1e-6
        )
    np.testing.assert_array_equal(d["hessian"], np.transpose(d["hessian"], (0, 2, 1)))


def test_what_is_asked_for_and_the_order_of_the_points(ethene, cloud):
    full = ethene.density(cloud)
    assert set(ethene.density(cloud, derivatives=0)) == {"rho"}
    assert set(ethene.density(cloud, derivatives=1)) == {"rho", "gradient"}
    assert full["rho"].shape == (3000,) and full["gradient"].shape == (3000, 3)
    assert full["hessian"].shape == (3000, 3, 3)
    for d in (0, 1):
        part = ethene.density(cloud, derivatives=d)
        np.testing.assert_allclose(part["rho"], full["rho"], rtol=1e-13)
    shuffled = np.random.default_rng(3).permutation(len(cloud))
    again = ethene.density(cloud[shuffled])
    for key in full:
        np.testing.assert_allclose(again[key], full[key][shuffled], rtol=1e-12, atol=1e-14)
    # A list of points, a Fortran-ordered or a float32 array are the same points.
    np.testing.assert_array_equal(ethene.density(cloud[:5].tolist())["rho"], full["rho"][:5])
    np.testing.assert_array_equal(ethene.density(np.asfortranarray(cloud))["rho"], full["rho"])
    assert ethene.density(np.empty((0, 3)))["rho"].shape == (0,)


def test_one_thread_and_many_give_the_same_numbers(ethene, cloud):
    # A large call is cut into slabs before its blocks: the same on any number of threads.
    large = np.random.default_rng(11).uniform(-6, 6, size=(70000, 3))
    for points in (cloud, large):
        one, many = ethene.density(points, threads=1), ethene.density(points, threads=6)
        for key in one:
            np.testing.assert_array_equal(one[key], many[key])
    one = ethene.density(cloud, threads=1)
    e1, e6 = ethene.energy_densities(cloud, threads=1), ethene.energy_densities(cloud)
    for key in "GVH":
        np.testing.assert_array_equal(e1[key], e6[key])
    np.testing.assert_allclose(e1["H"], e1["G"] + e1["V"], rtol=1e-15, atol=1e-300)
    np.testing.assert_allclose(
        e1["V"], np.trace(one["hessian"], axis1=1, axis2=2) / 4 - 2 * e1["G"],
        rtol=1e-12, atol=1e-14
    )
    assert np.all(e1["G"] >= 0)


MEMORY_RUN = """
import resource, sys
import numpy as np
import bondpath
def peak():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
wf = bondpath.read(sys.argv[1])
rng = np.random.default_rng(1)
small, large = rng.uniform(-5, 5, size=(100000, 3)), rng.uniform(-5, 5, size=(300000, 3))
wf.density(small[:1000])  # every worker thread started, with its scratch
d = wf.density(small)
first, first_bytes = peak(), sum(a.nbytes for a in d.values())
chunks = np.concatenate([wf.density(small[k : k + 10000])["rho"] for k in range(0, 100000, 10000)])
same = bool(np.allclose(d["rho"], chunks, rtol=1e-12, atol=0) and np.all(np.isfinite(d["hessian"])))
del d, chunks
d = wf.density(large)
print(peak() - first, sum(a.nbytes for a in d.values()) - first_bytes, same)
"""


def test_100000_points_in_one_call_with_memory_of_the_arrays(examples):
    # In a process of its own, whose peak memory is the calls' own: 100,000 points in one call
    # give what ten calls of 10,000 give, and 300,000 points take more memory than 100,000 by
    # not much more than their larger results (a copy of the points and the blocks' index).
    run = subprocess.run(
        [sys.executable, "-c", MEMORY_RUN, str(examples / "ethene.wfn")],
        capture_output=True, text=True, check=True,
    )
    grown, arrays, same = run.stdout.split()
    print(f"200,000 points more: peak memory {int(grown) / 1e6:.1f} MB more "
          f"for {int(arrays) / 1e6:.1f} MB more results")
    assert same == "True"
    assert int(grown) < 2 * int(arrays)


def test_the_gil_is_released_while_it_computes(ethene):
    points = np.random.default_rng(2).uniform(-4, 4, size=(100000, 3))
    took = []

    def compute():
        start = time.perf_counter()
        ethene.density(points, threads=1)
        took.append(time.perf_counter() - start)

    worker = threading.Thread(target=compute)
    # The caller's thread notes when it runs; held through the call, the GIL would stop it for
    # the whole of it.
    last = time.perf_counter()
    longest = 0.0
    worker.start()
    while worker.is_alive():
        now = time.perf_counter()
        longest, last = max(longest, now - last), now
    worker.join()
    print(f"the caller's thread stood still for {longest * 1e3:.1f} ms at most "
          f"of {took[0] * 1e3:.0f} ms in density()")
    assert longest < 0.5 * took[0]


def per_point_seconds(wf, points, threads):
    """The best of three: one call for all the points, and one call for each of 500."""
    wf.density(points[:100], threads=threads)
    batch = one = float("inf")
    for _ in range(3):
        start = time.perf_counter()
        wf.density(points, threads=threads)
        batch = min(batch, (time.perf_counter() - start) / len(points))
        start = time.perf_counter()
        for p in points[:500]:
            wf.density(p[None, :], threads=threads)
        one = min(one, (time.perf_counter() - start) / 500)
    return one, batch


def test_many_points_at_once_are_over_20_times_faster_per_point(ethene):
    points = np.random.default_rng(5).uniform(-3, 3, size=(50000, 3))
    figures = {}
    for label, threads in [("one core", 1), ("every core", None)]:
        one, batch = per_point_seconds(ethene, points, threads)
        figures[label] = one / batch
        print(f"density() on {label}: {one * 1e6:.1f} us a point one call each, "
              f"{batch * 1e6:.3f} us a point in one call: {one / batch:.0f} times faster")
    # On one core a one-point block costs about seven points of a full one (the screening and
    # the products' setup are the block's); on every core the call shares its blocks out too.
    assert figures["one core"] > 3
    if len(os.sched_getaffinity(0)) >= 6:
        assert figures["every core"] > 20
