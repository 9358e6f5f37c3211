// Analytic overlaps of Cartesian Gaussians (Obara-Saika recurrence, one axis at a time), and
// from them the two overlaps the readers need: of orbitals given over a basis (the self-check
// and the trial of conventions) and of the basis functions themselves (natural orbitals of a
// density matrix). Pairs whose Gaussian product is below e^-40 are left out.
#pragma once

#include <cstddef>
#include <vector>

#include "wavefunction/basis/shells.hpp"
#include "wavefunction/vec3.hpp"

namespace wfn {

// 1D overlaps s[i][j] of (x-A)^i exp(-a (x-A)^2) and (x-B)^j exp(-b (x-B)^2) for i, j up to
// max_power, without the factor exp(-ab/p (A-B)^2) sqrt(pi/p), p = a + b; pa = P - A and
// pb = P - B, P = (aA + bB)/p.
void overlap_1d(double pa, double pb, double p, double s[max_power + 1][max_power + 1],
                int li = max_power, int lj = max_power);

// The overlaps <k|l> of orbitals given by their coefficients over the functions of `basis`
// (orbitals[k] points at basis.functions numbers), n x n row-major. The orbitals are
// expanded over the distinct primitives (centre, exponent, powers) first, so that shells
// repeating the primitives of others (general contractions written out) cost nothing extra;
// cost: pairs of distinct primitive groups times the orbitals.
std::vector<double> orbital_overlaps(const Basis& basis, const std::vector<Vec3>& centres,
                                     const std::vector<const double*>& orbitals);

// The overlap matrix of the basis functions, functions x functions, row-major.
std::vector<double> basis_overlap(const Basis& basis, const std::vector<Vec3>& centres);

}  // namespace wfn
