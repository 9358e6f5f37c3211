# The fixtures of the module's tests: the programs of the same build (BONDPATH, BONDPROFILE:
# set by ctest), the example wavefunctions, and bondpath --all run once per file into a
# temporary folder, whose CSV files the module's tables must equal.
import os
import pathlib
import subprocess

import pandas as pd
import pytest

EXAMPLES = pathlib.Path(__file__).resolve().parents[2] / "examples" / "wavefunctions"


def program(name):
    path = os.environ.get(name.upper())
    if not path:
        pytest.skip(f"{name.upper()} is not set: run these tests through ctest")
    return path


def read_table(path):
    # The module parses the programs' text with the same round-trip parser.
    return pd.read_csv(path, float_precision="round_trip")


@pytest.fixture(scope="session")
def examples():
    return EXAMPLES


@pytest.fixture(scope="session")
def run_all(tmp_path_factory):
    """bondpath --all on an example file, once: the folder it wrote."""
    done = {}

    def run(name):
        if name not in done:
            out = tmp_path_factory.mktemp(name.replace(".", "_"))
            subprocess.run(
                [program("bondpath"), str(EXAMPLES / name), "--all",
                 "--output-dir", str(out / "all")],
                check=True,
                capture_output=True,
            )
            done[name] = out / "all"
        return done[name]

    return run
