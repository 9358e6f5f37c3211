// Energy densities from G and the Laplacian, and the class of an interaction.
#include "bondpath/topology/energy.hpp"

#include <cmath>
#include <limits>

namespace bondpath {

EnergyDensities energy_densities(const DensityPoint& p) {
    const double laplacian = p.hessian[0][0] + p.hessian[1][1] + p.hessian[2][2];
    EnergyDensities e;
    e.g = p.kinetic;
    // With a Laplacian of 0.4 and G of 0.2, V is -0.3, H is -0.1 and |V|/G is 1.5.
    e.v = 0.25 * laplacian - 2.0 * e.g;
    e.h = e.g + e.v;
    e.abs_v_over_g = e.g > 0.0 ? std::abs(e.v) / e.g : std::numeric_limits<double>::quiet_NaN();
    return e;
}

const char* interaction_class(double rho, double laplacian, double g, double v) {
    // The negated test also catches a NaN G, which g <= 0.0 would let through; one NaN or infinite
    // term makes the whole sum non-finite.
    if (!(g > 0.0) || !std::isfinite(g + v + laplacian + rho)) return "unknown";
    if (laplacian < 0.0) return "shared";
    // rho counts only once H is negative; at H >= 0 even a large rho gives "closed shell".
    if (g + v < 0.0) return rho >= polar_shared_min_rho ? "shared, polar" : "intermediate";
    return "closed shell";
}

}  // namespace bondpath
