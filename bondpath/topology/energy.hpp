// The energy densities at a point, from the local virial theorem (1/4) lap rho = 2G + V: the
// kinetic energy density G in its positive definite form (from the orbitals, the density
// engine's evaluate_with_kinetic), the potential energy density V = (1/4) lap rho - 2G and
// the total energy density H = G + V, all in hartree/bohr^3; and the class of an interaction
// that they and rho tell at its bond critical point.
#pragma once

#include "bondpath/topology/molecule.hpp"

namespace bondpath {

struct EnergyDensities {
    double g = 0.0;  // kinetic, G: positive definite
    double v = 0.0;  // potential, V = lap/4 - 2G: negative where there is density
    double h = 0.0;  // total, H = G + V
    // |V|/G: above 2 where the Laplacian is negative, above 1 where H is. NaN where G is not
    // positive.
    double abs_v_over_g = 0.0;
};

// From the point's G (DensityPoint::kinetic: NaN unless evaluate_with_kinetic gave it) and the
// trace of its Hessian.
EnergyDensities energy_densities(const DensityPoint& p);

// The class of the interaction at a bcp, from the criteria that the literature combines
// (atomic units): the sign of the Laplacian (Bader and Essen: negative, charge concentrated
// between the nuclei, a shared interaction), the sign of H = G + V (Cremer and Kraka: negative
// where the electrons are shared, also under a positive Laplacian), |V|/G (Espinosa et al.:
// above 2 shared, 1 to 2 the transit region, below 1 closed shell; the same lines as the two
// signs, by the virial theorem), and rho, which tells the polar covalent bonds of that region
// (C=O, C-F: rho 0.3 to 0.5) from its strong hydrogen bonds and dative metal-ligand bonds
// (rho below 0.1; Macchi and Sironi, Bianchi et al.):
//   "shared"         Laplacian < 0 (so H < 0, |V|/G > 2)
//   "shared, polar"  Laplacian >= 0, H < 0, rho >= 0.1
//   "intermediate"   Laplacian >= 0, H < 0, rho < 0.1
//   "closed shell"   Laplacian >= 0, H >= 0 (|V|/G <= 1): ionic, coordination, hydrogen bonds
//                    and van der Waals contacts
//   "unknown"        G is not known (not a positive number)
const char* interaction_class(double rho, double laplacian, double g, double v);

// rho below which the transit region (1 < |V|/G < 2) holds no covalent bond.
inline constexpr double polar_shared_min_rho = 0.1;

}  // namespace bondpath
