// Natural orbitals of a density matrix over a non-orthogonal basis: the one place that solves
// the symmetric eigenproblems (Eigen), so that the readers that store a correlated density as
// a matrix (formatted checkpoints) need no linear algebra of their own. Nothing here reads a
// file or chooses the density.
#pragma once

#include <vector>

#include "wavefunction/model/orbital_set.hpp"

namespace wfn {

// Natural orbitals with an occupation at or below this hold nothing a density shows.
constexpr double smallest_occupation = 1e-10;
// Overlap eigenvalues below this fraction of the largest are the linear dependences that a
// writer's "Number of independent functions" removed.
constexpr double dependence_threshold = 1e-10;

// Natural orbitals of the density matrix P (n basis functions, its lower triangle row by row)
// under the overlap matrix S (`overlap`) of the same functions (n x n, as basis_overlap gives it):
// the solutions of P S c = n c, orthonormal under S, with occupations that add up to tr(PS),
// largest first, those of |occupation| <= smallest_occupation left out; all of spin `both`.
// With S = L L^T (Cholesky) they are L^-T v for the eigenvectors v of L^T P L; where the basis
// is near linearly dependent, the eigenvectors of S^1/2 P S^1/2 taken back by S^-1/2 over the
// independent part of S instead.
OrbitalSet natural_orbitals(const std::vector<double>& triangle,
                            const std::vector<double>& overlap);

}  // namespace wfn
