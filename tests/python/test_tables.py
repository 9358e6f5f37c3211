# The module's tables against the files that the programs write for the same wavefunction:
# bonds.csv, critical_points.csv and each bond's energy.csv of bondpath --all, equal to the last
# digit; the curvatures of a bond's profile against bondprofile's profile.csv; the atoms
# against the nuclei that the .wfn file itself lists.
import re
import subprocess

import numpy as np
import pandas as pd
import pytest
from pandas.testing import assert_frame_equal

import bondpath
from conftest import program, read_table

# A chain, a hydrogen bond, a ring (a ring point), an aromatic ring, a Molden file.
FILES = ["ethene.wfn", "water-dimer.wfn", "cyclopropane.wfn", "benzene.wfn", "formaldehyde.molden"]


@pytest.fixture(scope="module")
def graphs(examples):
    return {name: bondpath.read(str(examples / name)).graph() for name in FILES}


@pytest.mark.parametrize("name", FILES)
def test_graph_tables_equal_the_programs_csv_files(name, graphs, run_all):
    folder = run_all(name)
    g = graphs[name]
    assert_frame_equal(g.bonds, read_table(folder / "bonds.csv"), check_exact=True)
    assert_frame_equal(g.critical_points, read_table(folder / "critical_points.csv"),
                       check_exact=True)


@pytest.mark.parametrize("name", FILES)
def test_poincare_hopf_from_the_tables(name, graphs, examples):
    g = graphs[name]
    wf = bondpath.read(str(examples / name))
    kinds = g.critical_points["type"].value_counts()
    n = len(wf.atoms)  # every maximum of these molecules is at a nucleus
    assert g.poincare_hopf == n - kinds.get("bcp", 0) + kinds.get("rcp", 0) - kinds.get("ccp", 0)
    assert g.poincare_hopf == 1
    if name == "cyclopropane.wfn":
        assert kinds.get("rcp", 0) == 1


@pytest.mark.parametrize("name", FILES)
def test_paths_run_from_atom_to_atom_through_the_bcp(name, graphs, examples):
    g = graphs[name]
    atoms = bondpath.read(str(examples / name)).atoms.set_index("name")
    assert len(g.paths) == len(g.bonds)
    for path, (_, bond) in zip(g.paths, g.bonds.iterrows()):
        assert path.ndim == 2 and path.shape[1] == 3 and len(path) > 3
        a = atoms.loc[bond.atom1, ["x", "y", "z"]].to_numpy(float)
        b = atoms.loc[bond.atom2, ["x", "y", "z"]].to_numpy(float)
        bcp = bond[["x", "y", "z"]].to_numpy(float)
        assert np.linalg.norm(path[0] - a) < 0.2 and np.linalg.norm(path[-1] - b) < 0.2
        assert np.min(np.linalg.norm(path - bcp, axis=1)) < 1e-9
        # Its length, with the last steps to the nuclei, is the table's bond path length.
        length = np.sum(np.linalg.norm(np.diff(path, axis=0), axis=1))
        length += np.linalg.norm(path[0] - a) + np.linalg.norm(path[-1] - b)
        assert length == pytest.approx(bond.bpl_bohr, rel=2e-3)
        assert length >= bond.gbl_bohr * (1 - 1e-9)


def profile_order(energy):
    """energy.csv's rows along the path: the back half reversed, then the forward half
    without its first row (the bcp, which opens both halves)."""
    starts = energy.index[energy.distance_angstrom == 0].tolist()
    assert len(starts) == 2 and starts[0] == 0
    back = energy.iloc[: starts[1]].iloc[::-1]
    return pd.concat([back, energy.iloc[starts[1] + 1 :]]).reset_index(drop=True)


@pytest.mark.parametrize("name", ["ethene.wfn", "water-dimer.wfn", "formaldehyde.molden"])
def test_every_bond_profile_equals_its_energy_csv(name, examples, run_all):
    folder = run_all(name)
    wf = bondpath.read(str(examples / name))
    bonds = read_table(folder / "bonds.csv")
    for _, row in bonds.iterrows():
        profile = wf.bond(row.atom1, row.atom2)
        energy = profile_order(read_table(folder / row.bond / "energy.csv"))
        assert_frame_equal(profile[energy.columns], energy, check_exact=True)
        # The bcp row's curvatures are the graph table's.
        at_bcp = profile[profile.distance_angstrom == 0].iloc[0]
        for c in ["rho", "laplacian", "lambda1", "lambda2", "lambda3", "ellipticity"]:
            assert at_bcp[c] == pytest.approx(row[c], rel=1e-9, abs=1e-10)


def test_bond_curvatures_match_bondprofiles_profile_csv(examples, run_all):
    # bondprofile diagonalises the Hessians that the report prints: equal to their digits.
    folder = run_all("ethene.wfn") / "C1-C2"
    subprocess.run(
        [program("bondprofile")],
        input="C1 C2 H3 H4 H5 H6\nn\n",
        text=True,
        cwd=folder,
        check=True,
        capture_output=True,
    )
    table = read_table(folder / "profile.csv").sort_values("distance_angstrom")
    profile = bondpath.read(str(examples / "ethene.wfn")).bond("c1", "2")
    assert list(profile.columns[:10]) == list(table.columns[:10])
    both = pd.merge_asof(
        table, profile, on="distance_angstrom", tolerance=1e-6, direction="nearest",
        suffixes=("_p", ""),
    ).dropna(subset=["lambda1"])
    assert len(both) >= len(table) - 2
    for c in ["rho", "lambda1", "lambda2", "lambda3", "ellipticity"]:
        # The ellipticity, lambda1/lambda2 - 1, is small near the nuclei: its digits are the
        # curvatures'.
        np.testing.assert_allclose(both[c], both[c + "_p"], rtol=1e-8,
                                   atol=1e-7 if c == "ellipticity" else 0)


def test_atoms_are_the_nuclei_the_file_lists(examples):
    wf = bondpath.read(str(examples / "water-dimer.wfn"))
    text = (examples / "water-dimer.wfn").read_text()
    nucleus = r"^\s*(\w+?)\s*\d+\s+\(CENTRE\s+\d+\)\s+(\S+)\s+(\S+)\s+(\S+)\s+CHARGE =\s*(\S+)"
    nuclei = re.findall(nucleus, text, re.M)
    assert len(nuclei) == len(wf.atoms) == 6
    assert list(wf.atoms.columns) == ["name", "element", "Z", "x", "y", "z"]
    for (symbol, x, y, z, charge), (_, atom) in zip(nuclei, wf.atoms.iterrows()):
        assert atom.element.upper() == symbol.upper()
        assert atom.Z == int(float(charge))
        assert [atom.x, atom.y, atom.z] == [float(x), float(y), float(z)]
    assert list(wf.atoms.name) == ["O1", "H2", "H3", "O4", "H5", "H6"]
    occupations = sum(float(o) for o in re.findall(r"OCC NO =\s*(\S+)", text))
    assert wf.n_electrons == pytest.approx(occupations, abs=1e-6)
    assert wf.charge == 0
    assert wf.notes["density"] == "SCF"


# A valence-only xtb file and an ECP whose charge is written as the atomic number: the cores
# added, the element told, and every electron counted (neutral: the atomic numbers' sum).
NOTED = [
    ("tests/wavefunction/xtb/ethene.xtb.molden", [6, 6, 1, 1, 1, 1], "C1, C2 (2 electrons each)"),
    ("tests/wavefunction/psi4/ch3i-def2svp.fchk", [6, 53, 1, 1, 1], "I2 (28 electrons)"),
]


@pytest.mark.parametrize("path,z,cores", NOTED, ids=[n[0].split("/")[-1] for n in NOTED])
def test_notes_say_what_the_reader_did_as_the_program_does(path, z, cores, examples, tmp_path):
    source = examples.parents[1]
    wf = bondpath.read(str(source / path))
    assert list(wf.atoms.Z) == z
    assert wf.n_electrons == pytest.approx(sum(z), abs=1e-6)
    assert wf.charge == 0
    assert wf.notes["cores_added"] == cores
    run = subprocess.run(
        [program("bondpath"), str(source / path), "--all", "--output-dir", str(tmp_path / "all")],
        capture_output=True, text=True, check=True,
    )
    assert f"bondpath: density: {wf.notes['summary']}\n" in run.stdout
