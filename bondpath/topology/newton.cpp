// The Newton search and the Jacobi eigen-decomposition of the Hessian. All lengths in bohr,
// densities in e/bohr^3, gradients in e/bohr^4.
#include "bondpath/topology/newton.hpp"

#include <algorithm>
#include <array>
#include <cmath>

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

CriticalKind kind_of(const SymmetricEigen& e) {
    int positive = 0;
    for (double v : e.values) {
        if (v == 0.0 || !std::isfinite(v)) return CriticalKind::degenerate;
        if (v > 0.0) ++positive;
    }
    static constexpr CriticalKind by_positive[] = {CriticalKind::maximum, CriticalKind::bond,
                                                   CriticalKind::ring, CriticalKind::cage};
    return by_positive[positive];
}

namespace {

// The Newton step -H^-1 g at `p`; false when it cannot be computed.
bool newton_step(NewtonStep policy, const DensityPoint& p, Vec3& step) {
    if (policy == NewtonStep::solve) return solve3(p.hessian, -1.0 * p.gradient, step);
    const SymmetricEigen e = symmetric_eigen(p.hessian);
    step = Vec3{};
    for (int i = 0; i < 3; ++i) {
        const double lambda = e.values[i];
        if (!(std::abs(lambda) > 1e-12)) continue;  // a flat direction gives no step
        step = step + (-dot(p.gradient, e.vectors[i]) / lambda) * e.vectors[i];
    }
    return true;
}

}  // namespace

NewtonResult newton_search(const DensityField& field, const Vec3& start,
                           const NewtonLimits& limits) {
    NewtonResult r;
    Vec3 x = start;
    DensityPoint p = field.evaluate(x);
    r.position = x;
    r.property = p;
    double best = norm(p.gradient);
    int stalled = 0;
    while (best > 1e-13 && r.iterations < limits.max_steps && stalled < 3) {
        Vec3 step{};
        if (!newton_step(limits.step, p, step) || !std::isfinite(norm(step))) {
            r.singular = true;
            return r;
        }
        const double len = norm(step);
        if (len > limits.max_step) step = (limits.max_step / len) * step;
        x = x + step;
        if (distance(x, limits.anchor) > limits.reach) {
            r.position = x;
            r.ran_away = true;
            return r;
        }
        p = field.evaluate(x);
        ++r.iterations;
        const double g = norm(p.gradient);
        const bool lower = g < best;
        if (lower) {
            best = g;
            stalled = 0;
        } else if (best < limits.count_stalls_below) {
            ++stalled;
        }
        if (lower || !limits.keep_best) {
            r.position = x;
            r.property = p;
        }
    }
    const double scale = limits.scaled_tolerance ? std::max(1.0, r.property.rho) : 1.0;
    r.converged = norm(r.property.gradient) <= limits.tolerance * scale;
    if (r.converged) {
        r.eigen = symmetric_eigen(r.property.hessian);
        r.kind = kind_of(r.eigen);
    }
    return r;
}

}  // namespace bondpath
