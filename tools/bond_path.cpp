// Newton search for the bond critical point, Jacobi eigen-decomposition of the Hessian and
// the Runge-Kutta bond path. All lengths in bohr, densities in e/bohr^3.
#include "bond_path.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace bpgen {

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

std::string pair_name(const Molecule& mol, std::size_t a, std::size_t b) {
    return mol.atoms[a].label + "-" + mol.atoms[b].label;
}

Vec3 unit_gradient(const Molecule& mol, const Vec3& x) {
    const Vec3 g = density_gradient(mol, x);
    const double n = norm(g);
    if (!(n > 0.0)) throw std::runtime_error("bond path reached a stationary point of the density");
    return (1.0 / n) * g;
}

}  // namespace

CriticalPoint find_bond_critical_point(const Molecule& mol, std::size_t a, std::size_t b) {
    if (a >= mol.atoms.size() || b >= mol.atoms.size() || a == b)
        throw std::invalid_argument("a bond needs two different atoms of the molecule");
    const std::string name = pair_name(mol, a, b);
    Vec3 x = 0.5 * (mol.atoms[a].position + mol.atoms[b].position);
    // Newton steps longer than this are clipped: far from a critical point the quadratic model
    // of the density is poor and a full step can jump into a neighbouring basin.
    const double max_step = 0.25 * distance(mol.atoms[a].position, mol.atoms[b].position);
    int iterations = 0;
    DensityPoint p = evaluate(mol, x);
    while (norm(p.gradient) >= 1e-14) {
        if (iterations == 100) break;
        Vec3 step;
        if (!solve3(p.hessian, -1.0 * p.gradient, step))
            throw std::runtime_error("singular Hessian in the critical point search for " + name);
        const double len = norm(step);
        if (len > max_step) step = (max_step / len) * step;
        x = x + step;
        p = evaluate(mol, x);
        ++iterations;
        if (len < 1e-15) break;
    }
    if (!(norm(p.gradient) < 1e-10))
        throw std::runtime_error("critical point search did not converge for " + name);
    const SymmetricEigen eigen = symmetric_eigen(p.hessian);
    if (!(eigen.values[0] < 0.0 && eigen.values[1] < 0.0 && eigen.values[2] > 0.0))
        throw std::runtime_error("the critical point between " + name +
                                 " is not a bond critical point");
    return CriticalPoint{x, p, eigen, iterations};
}

Vec3 path_start_direction(const Molecule& mol, const CriticalPoint& bcp, std::size_t target) {
    const Vec3& e = bcp.eigen.vectors[2];
    const Vec3 toward = mol.atoms.at(target).position - bcp.position;
    return dot(e, toward) >= 0.0 ? e : -1.0 * e;
}

std::size_t trace_bond_path(const Molecule& mol, const CriticalPoint& bcp, std::size_t target,
                            double spacing, const PathVisitor& visit) {
    if (!(spacing > 0.0)) throw std::invalid_argument("the point spacing must be positive");
    const Vec3& nucleus = mol.atoms.at(target).position;
    const double h = spacing;
    const double stop = 1.5 * h;
    // The path is close to straight; ten times its chord is a budget no healthy path exceeds.
    const double budget_length = 10.0 * distance(bcp.position, nucleus) + 10.0 * h;
    const auto budget = static_cast<std::size_t>(budget_length / h) + 10;

    visit(bcp.position, 0.0);
    std::size_t count = 1;
    // The gradient vanishes at the bcp, so the first step follows the path's tangent there.
    Vec3 x = bcp.position + h * path_start_direction(mol, bcp, target);
    double arc = h;
    for (;;) {
        visit(x, arc);
        ++count;
        if (distance(x, nucleus) <= stop) return count;
        for (std::size_t i = 0; i < mol.atoms.size(); ++i)
            if (i != target && distance(x, mol.atoms[i].position) <= stop)
                throw std::runtime_error("the path from the bcp toward " + mol.atoms[target].label +
                                         " runs into " + mol.atoms[i].label);
        if (count > budget)
            throw std::runtime_error("the path from the bcp does not reach " +
                                     mol.atoms[target].label);
        const Vec3 k1 = unit_gradient(mol, x);
        const Vec3 k2 = unit_gradient(mol, x + (0.5 * h) * k1);
        const Vec3 k3 = unit_gradient(mol, x + (0.5 * h) * k2);
        const Vec3 k4 = unit_gradient(mol, x + h * k3);
        x = x + (h / 6.0) * (k1 + 2.0 * k2 + 2.0 * k3 + k4);
        arc += h;
    }
}

}  // namespace bpgen
