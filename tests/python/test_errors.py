# What a caller gets wrong and what a file gets wrong: FormatError with the message that the
# program prints for the same file, and plain Python errors for bad arguments.
import subprocess

import numpy as np
import pytest

import bondpath
from conftest import program


def ethene_text(examples):
    return (examples / "ethene.wfn").read_text()


# name, the file's text (from ethene.wfn's), written to a temporary file
BROKEN = [
    ("empty.wfn", lambda t: ""),
    ("cut.wfn", lambda t: "\n".join(t.splitlines()[:12]) + "\n"),
    ("bad-number.wfn", lambda t: t.replace("CHARGE =  6.0", "CHARGE =  six", 1)),
    ("unknown.txt", lambda t: "nothing to read here\n"),
    ("no-end.wfn", lambda t: t[: t.index("END DATA")]),
]


@pytest.mark.parametrize("name,make", BROKEN, ids=[b[0] for b in BROKEN])
def test_a_broken_file_raises_format_error_with_the_programs_message(name, make, examples,
                                                                     tmp_path):
    path = tmp_path / name
    path.write_text(make(ethene_text(examples)))
    run = subprocess.run([program("bondpath"), str(path), "C1", "C2"], capture_output=True,
                         text=True, cwd=tmp_path)
    assert run.returncode == 1
    message = run.stderr.strip().splitlines()[0]
    assert message.startswith("bondpath: " + str(path))
    with pytest.raises(bondpath.FormatError) as raised:
        bondpath.read(str(path))
    assert "bondpath: " + str(raised.value) == message
    assert isinstance(raised.value, ValueError)


def test_a_missing_file(tmp_path):
    with pytest.raises(bondpath.FormatError, match="missing.wfn"):
        bondpath.read(str(tmp_path / "missing.wfn"))


def test_a_density_the_file_does_not_hold(examples):
    with pytest.raises(bondpath.FormatError, match="density"):
        bondpath.read(str(examples / "ethene.wfn"), density="mp2")


@pytest.fixture(scope="module")
def ethene(examples):
    return bondpath.read(str(examples / "ethene.wfn"))


@pytest.mark.parametrize(
    "points", [np.zeros(3), np.zeros((4, 2)), np.zeros((2, 3, 3)), [[1, 2]]],
    ids=["flat", "two", "cube", "list"],
)
def test_points_that_are_not_n_by_3(ethene, points):
    with pytest.raises(ValueError, match=r"\(n, 3\)"):
        ethene.density(points)
    with pytest.raises(ValueError, match=r"\(n, 3\)"):
        ethene.energy_densities(points)


def test_bad_arguments(ethene):
    with pytest.raises(ValueError, match="derivatives"):
        ethene.density(np.zeros((1, 3)), derivatives=3)
    with pytest.raises(ValueError, match="threads"):
        ethene.density(np.zeros((1, 3)), threads=0)
    with pytest.raises(KeyError, match="no atom 'C9'.*its atoms are C1 C2 H3"):
        ethene.bond("C1", "C9")
    with pytest.raises(ValueError, match="same atom"):
        ethene.bond("C1", "1")


def test_two_atoms_without_a_bond_path(ethene):
    # The hydrogens across the double bond: no bond path joins them.
    with pytest.raises(ValueError):
        ethene.bond("H3", "H6")
