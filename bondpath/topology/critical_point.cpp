// The bond critical point between two atoms: the search from their midpoint, judged.
// All lengths in bohr, densities in e/bohr^3.
#include "bondpath/topology/critical_point.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace bondpath {

std::string where(const Vec3& x) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.4f, %.4f, %.4f) bohr", x[0], x[1], x[2]);
    return buf;
}

NewtonLimits bond_point_limits(double max_step, const Vec3& anchor, double reach) {
    NewtonLimits limits;
    limits.step = NewtonStep::solve;
    limits.max_step = max_step;
    limits.max_steps = 200;
    limits.anchor = anchor;
    limits.reach = reach;
    limits.tolerance = 1e-10;
    return limits;
}

CriticalPoint judged_bond_point(const DensityField& field, const Molecule& mol, std::size_t a,
                                std::size_t b, const NewtonResult& n) {
    using wfn::norm;
    const std::string pair = mol.atoms.at(a).label + " and " + mol.atoms.at(b).label;
    const std::string no_bcp = "no bond critical point between " + pair + ": ";
    const Vec3& x = n.position;
    const DensityPoint& p = n.property;
    const int iterations = n.iterations;
    if (n.singular)
        throw NoBondPath(no_bcp + "the Hessian of the density is singular at " + where(x), false);
    if (n.ran_away)
        throw NoBondPath(no_bcp +
                             "Newton-Raphson from their midpoint runs away from the bond, "
                             "to " +
                             where(x),
                         false);
    if (!n.converged) {
        // Where the density falls steadily from one nucleus to the other along the line
        // between them, the second has no maximum of its own (a proton buried in a heavy
        // atom's core): that is the reason to give, not the search's.
        const Vec3& ra = mol.atoms[a].position;
        const Vec3& rb = mol.atoms[b].position;
        int rises = 0, falls = 0;
        double previous = field.evaluate_gradient(ra).rho;
        for (int k = 1; k <= 50; ++k) {
            const double rho = field.evaluate_gradient(ra + (k / 50.0) * (rb - ra)).rho;
            (rho > previous ? rises : falls) += 1;
            previous = rho;
        }
        if (rises == 0 || falls == 0) {
            const std::size_t low = rises == 0 ? b : a, high = rises == 0 ? a : b;
            throw NoBondPath(no_bcp + "the density falls steadily from " + mol.atoms[high].label +
                             " to " + mol.atoms[low].label + " along the line between them: " +
                             mol.atoms[low].label + " has no maximum of its own there");
        }
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.2e", norm(p.gradient));
        throw NoBondPath(
            no_bcp + "Newton-Raphson from their midpoint did not converge (|grad rho| = " + buf +
                " after " + std::to_string(iterations) + " steps)",
            false);
    }
    if (n.kind == CriticalKind::degenerate)
        throw NoBondPath(no_bcp + "the critical point at " + where(x) + " is degenerate", false);
    // What the search from the midpoint found instead, in the words of the molecular graph.
    static const char* const kinds[] = {"a maximum of the density (3,-3)", "",
                                        "a ring critical point (3,+1)",
                                        "a cage critical point (3,+3), a minimum of the density"};
    const bool non_nuclear = n.kind == CriticalKind::maximum && atom_of_maximum(mol, x) == no_index;
    if (n.kind != CriticalKind::bond)
        throw NoBondPath("no bond path between " + pair + ": " +
                         (non_nuclear ? "a non-nuclear maximum of the density (3,-3)"
                                      : kinds[static_cast<int>(n.kind)]) +
                         " lies between them, at " + where(x));
    CriticalPoint cp{x, p, n.eigen, iterations};
    cp.property.kinetic = field.evaluate_with_kinetic(x).kinetic;
    return cp;
}

NewtonResult search_between(const DensityField& field, const Molecule& mol, std::size_t a,
                            std::size_t b) {
    const Vec3& ra = mol.atoms.at(a).position;
    const Vec3& rb = mol.atoms.at(b).position;
    const Vec3 mid = 0.5 * (ra + rb);
    // A bcp lies near its bond, even a strained, curved one; a search that wanders further
    // off has found the valley of some other stationary point. Far from a critical point the
    // quadratic model of the density is poor, and a full Newton step can jump into a
    // neighbouring basin: steps are clipped to a tenth of the bond.
    const double bond = distance(ra, rb);
    return newton_search(field, mid, bond_point_limits(0.1 * bond, mid, 0.5 * bond + 1.0));
}

CriticalPoint find_bond_critical_point(const DensityField& field, const Molecule& mol,
                                       std::size_t a, std::size_t b) {
    return judged_bond_point(field, mol, a, b, search_between(field, mol, a, b));
}

}  // namespace bondpath
