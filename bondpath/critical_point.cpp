// Newton search for the bond critical point and the Jacobi eigen-decomposition of the
// Hessian. All lengths in bohr, densities in e/bohr^3.
#include "critical_point.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace bondpath {

SymmetricEigen symmetric_eigen(const Mat3& input) {
    Mat3 a = input;
    Mat3 v{{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}};
    for (int sweep = 0; sweep < 50; ++sweep) {
        const double off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
        const double diag = a[0][0] * a[0][0] + a[1][1] * a[1][1] + a[2][2] * a[2][2];
        if (off <= 1e-32 * diag || off == 0.0) break;
        for (int p = 0; p < 2; ++p) {
            for (int q = p + 1; q < 3; ++q) {
                if (a[p][q] == 0.0) continue;
                // Rotation angle that annihilates a[p][q] (the stable small-angle form).
                const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
                const double t = (theta >= 0.0 ? 1.0 : -1.0) /
                                 (std::abs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0);
                const double s = t * c;
                for (int k = 0; k < 3; ++k) {
                    const double akp = a[k][p];
                    const double akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < 3; ++k) {
                    const double apk = a[p][k];
                    const double aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                for (int k = 0; k < 3; ++k) {
                    const double vkp = v[k][p];
                    const double vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
        }
    }
    // Column k of v belongs to a[k][k]; hand them out in ascending order, one vector per row.
    std::array<int, 3> order{0, 1, 2};
    std::sort(order.begin(), order.end(), [&](int i, int j) { return a[i][i] < a[j][j]; });
    SymmetricEigen out{};
    for (int i = 0; i < 3; ++i) {
        out.values[i] = a[order[i]][order[i]];
        for (int k = 0; k < 3; ++k) out.vectors[i][k] = v[k][order[i]];
    }
    return out;
}

double ellipticity(const Vec3& values) {
    return values[1] != 0.0 ? values[0] / values[1] - 1.0 : 0.0;
}

namespace {

// Solves h x = rhs for a symmetric 3x3 h by Cramer's rule; false when h is singular.
bool solve3(const Mat3& h, const Vec3& rhs, Vec3& x) {
    using wfn::cross;
    using wfn::dot;
    using wfn::norm;
    const Vec3 c0 = cross(h[1], h[2]);
    const double det = dot(h[0], c0);
    const double scale = std::max({norm(h[0]), norm(h[1]), norm(h[2])});
    if (!(std::abs(det) > 1e-14 * scale * scale * scale)) return false;
    const Vec3 c1 = cross(h[2], h[0]);
    const Vec3 c2 = cross(h[0], h[1]);
    // The inverse of a symmetric matrix is its cofactor matrix over the determinant.
    for (int i = 0; i < 3; ++i) x[i] = (c0[i] * rhs[0] + c1[i] * rhs[1] + c2[i] * rhs[2]) / det;
    return true;
}

}  // namespace

std::string where(const Vec3& x) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.4f, %.4f, %.4f) bohr", x[0], x[1], x[2]);
    return buf;
}

NewtonSearch newton_search(const DensityField& field, const Vec3& start, double max_step,
                           const Vec3& anchor, double reach) {
    using wfn::distance;
    using wfn::norm;
    NewtonSearch r;
    r.position = start;
    r.property = field.evaluate(start);
    double best = norm(r.property.gradient);
    int stalled = 0;
    while (best > 1e-13 && r.iterations < 200 && stalled < 3) {
        Vec3 step;
        if (!solve3(r.property.hessian, -1.0 * r.property.gradient, step)) {
            r.singular = true;
            return r;
        }
        const double len = norm(step);
        if (len > max_step) step = (max_step / len) * step;
        r.position = r.position + step;
        if (distance(r.position, anchor) > reach) {
            r.ran_away = true;
            return r;
        }
        r.property = field.evaluate(r.position);
        ++r.iterations;
        const double g = norm(r.property.gradient);
        // Once rounding noise dominates, the gradient stops falling: three such steps end it.
        if (g < best) {
            best = g;
            stalled = 0;
        } else {
            ++stalled;
        }
    }
    r.converged = norm(r.property.gradient) < 1e-10;
    return r;
}

namespace {

// The search's result judged: the (3,-1) point it converged to, or NoBondPath saying what it
// found instead.
CriticalPoint judged_bcp(const DensityField& field, const Molecule& mol, std::size_t a,
                         std::size_t b, const NewtonSearch& n) {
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
    const SymmetricEigen eigen = symmetric_eigen(p.hessian);
    int positive = 0;
    for (double v : eigen.values) {
        if (v == 0.0)
            throw NoBondPath(no_bcp + "the critical point at " + where(x) + " is degenerate",
                             false);
        if (v > 0.0) ++positive;
    }
    // What the search from the midpoint found instead, in the words of the molecular graph.
    static const char* const kinds[] = {"a maximum of the density (3,-3)", "",
                                        "a ring critical point (3,+1)",
                                        "a cage critical point (3,+3), a minimum of the density"};
    const bool non_nuclear = positive == 0 && atom_of_maximum(mol, x) == mol.atoms.size();
    if (positive != 1)
        throw NoBondPath(
            "no bond path between " + pair + ": " +
            (non_nuclear ? "a non-nuclear maximum of the density (3,-3)" : kinds[positive]) +
            " lies between them, at " + where(x));
    CriticalPoint cp{x, p, eigen, iterations};
    cp.property.kinetic = field.evaluate_with_kinetic(x).kinetic;
    return cp;
}

}  // namespace

CriticalPoint find_bond_critical_point(const DensityField& field, const Molecule& mol,
                                       std::size_t a, std::size_t b) {
    using wfn::distance;
    const Vec3& ra = mol.atoms.at(a).position;
    const Vec3& rb = mol.atoms.at(b).position;
    const Vec3 mid = 0.5 * (ra + rb);
    // A bcp lies near its bond, even a strained, curved one; a search that wanders further
    // off has found the valley of some other stationary point. Far from a critical point the
    // quadratic model of the density is poor, and a full Newton step can jump into a
    // neighbouring basin: steps are clipped to a tenth of the bond.
    const double bond = distance(ra, rb);
    return judged_bcp(field, mol, a, b,
                      newton_search(field, mid, 0.1 * bond, mid, 0.5 * bond + 1.0));
}

}  // namespace bondpath
