# Type stubs of the module bondpath (python/module.cpp). Atomic units throughout: lengths in
# bohr, rho in e/bohr^3, gradient e/bohr^4, Hessian e/bohr^5, G, V, H in hartree/bohr^3.
from typing import Optional

import numpy as np
import numpy.typing as npt
import pandas as pd

__version__: str

class FormatError(ValueError):
    """A wavefunction file that cannot be read as it stands; the message is the program's."""

class Graph:
    """The molecular graph, as bondpath --all writes it to bonds.csv and critical_points.csv."""

    @property
    def bonds(self) -> pd.DataFrame:
        """One row per bond, the columns of bonds.csv."""
    @property
    def critical_points(self) -> pd.DataFrame:
        """The bond, ring and cage points, the columns of critical_points.csv."""
    @property
    def paths(self) -> list[npt.NDArray[np.float64]]:
        """One (m, 3) array per row of bonds: atom1, the bcp, atom2, in bohr."""
    @property
    def poincare_hopf(self) -> int:
        """n - b + r - c: 1 for a complete graph of a molecule."""
    @property
    def counts(self) -> str:
        """The counts of the critical points, as bondpath --all prints them."""

class Wavefunction:
    """A wavefunction file read and checked as bondpath reads it (bondpath.read)."""

    @property
    def atoms(self) -> pd.DataFrame:
        """name, element, Z, x, y, z (bohr)."""
    @property
    def n_electrons(self) -> float: ...
    @property
    def charge(self) -> float: ...
    @property
    def notes(self) -> dict[str, str]:
        """density, density_note, conventions, cores_added, elements_told, summary."""
    def density(
        self,
        points: npt.ArrayLike,
        derivatives: int = 2,
        threads: Optional[int] = None,
    ) -> dict[str, npt.NDArray[np.float64]]:
        """rho (n,), gradient (n, 3), hessian (n, 3, 3) at an (n, 3) array of points in bohr."""
    def energy_densities(
        self, points: npt.ArrayLike, threads: Optional[int] = None
    ) -> dict[str, npt.NDArray[np.float64]]:
        """G, V, H (n,) in hartree/bohr^3."""
    def graph(self, *, threads: Optional[int] = None, spacing: float = 0.05) -> Graph: ...
    def bond(self, atom1: str, atom2: str, *, spacing: float = 0.05) -> pd.DataFrame:
        """One bond's profile: the columns of energy.csv with lambda1..3 and ellipticity."""

def read(path: str, density: Optional[str] = None) -> Wavefunction:
    """Reads a .wfn, .wfx, Molden or .fchk file; raises FormatError when it does not read."""
