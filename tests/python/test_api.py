# The module's documented surface: every public name has a docstring that help() shows, says
# its units where it returns numbers, and the type stubs name exactly what the module has.
import ast
import pathlib

import pytest

import bondpath

STUBS = pathlib.Path(bondpath.__file__).with_name("bondpath.pyi")


def stub_names():
    tree = ast.parse(STUBS.read_text())
    names = {}
    for node in tree.body:
        if isinstance(node, (ast.ClassDef, ast.FunctionDef)):
            names[node.name] = {n.name for n in node.body if isinstance(n, ast.FunctionDef)}
        elif isinstance(node, ast.AnnAssign):
            names[node.target.id] = set()
    return names


def public(obj):
    return {n for n in dir(obj) if not n.startswith("_")}


def test_the_stubs_beside_the_module_name_what_it_has():
    stubs = stub_names()
    assert set(stubs) - {"__version__"} == public(bondpath)
    for cls in ("Wavefunction", "Graph"):
        assert stubs[cls] == public(getattr(bondpath, cls))


@pytest.mark.parametrize(
    "name",
    ["read", "Wavefunction.density", "Wavefunction.energy_densities", "Wavefunction.graph",
     "Wavefunction.bond", "Wavefunction.atoms", "Graph.bonds", "Graph.paths", "FormatError"],
)
def test_docstrings(name):
    obj = bondpath
    for part in name.split("."):
        obj = getattr(obj, part)
    assert obj.__doc__ and len(obj.__doc__) > 40
    if name in ("Wavefunction.density", "Wavefunction.energy_densities", "Wavefunction.atoms"):
        assert "bohr" in obj.__doc__
    assert "atomic units" in bondpath.__doc__
