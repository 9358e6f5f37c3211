// Analytic kinetic-energy integrals of Cartesian Gaussians, <a| -1/2 nabla^2 |b>, and from them
// the kinetic energy of orbitals given over a basis. Each axis's second derivative is an
// overlap of shifted powers:
//   -1/2 d^2/dx^2 acting on x^j e^{-b x^2} = b (2j + 1) x^j - 2 b^2 x^(j+2) - 1/2 j (j-1) x^(j-2),
// so <i|T_x|j> = b (2j+1) S(i,j) - 2 b^2 S(i,j+2) - 1/2 j (j-1) S(i,j-2), with the 1D overlaps
// of overlap.hpp's recurrence, and T = Tx Sy Sz + Sx Ty Sz + Sx Sy Tz. Pairs whose Gaussian
// product is below e^-40 are left out, as the overlaps leave them. Atomic units (hartree).
#pragma once

#include <vector>

#include "wavefunction/basis/shells.hpp"
#include "wavefunction/vec3.hpp"

namespace wfn {

// The kinetic-energy matrix of the basis functions, functions x functions, row-major.
std::vector<double> basis_kinetic(const Basis& basis, const std::vector<Vec3>& centres);

// sum_k occupations[k] <phi_k| -1/2 nabla^2 |phi_k>, phi_k given by its coefficients over the
// functions of `basis` (orbitals[k] points at basis.functions numbers). Occupations may be of
// any sign. Cost: pairs of shells times their functions times the orbitals; no matrix of the
// basis's size is kept.
double kinetic_energy(const Basis& basis, const std::vector<Vec3>& centres,
                      const std::vector<const double*>& orbitals,
                      const std::vector<double>& occupations);

}  // namespace wfn
