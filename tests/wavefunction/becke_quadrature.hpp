// Becke's multi-centre quadrature for integrals over all space of a density-like function:
// fuzzy cells around the nuclei (Becke, J. Chem. Phys. 88 (1988) 2547, three iterations of his
// cell function), each integrated on a Gauss-Chebyshev radial grid (r = R (1 + x) / (1 - x))
// times a Gauss-Legendre by uniform product grid on the sphere. For the tests: it is an
// independent integrator, plain and slow, sharing nothing with the product's code.
#pragma once

#include <cmath>
#include <cstddef>
#include <functional>
#include <numbers>
#include <vector>

#include "wavefunction/model/model.hpp"

namespace testdata {

// Gauss-Legendre nodes and weights on [-1, 1] by Newton's method on P_n.
inline void gauss_legendre(int n, std::vector<double>& x, std::vector<double>& w) {
    x.assign(n, 0.0);
    w.assign(n, 0.0);
    for (int i = 0; i < n; ++i) {
        double z = std::cos(std::numbers::pi * (i + 0.75) / (n + 0.5));
        double dp = 0.0;
        for (int it = 0; it < 100; ++it) {
            double p0 = 1.0, p1 = z;
            for (int k = 2; k <= n; ++k) {
                const double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            dp = n * (z * p1 - p0) / (z * z - 1.0);
            const double dz = p1 / dp;
            z -= dz;
            if (std::abs(dz) < 1e-15) break;
        }
        x[i] = z;
        w[i] = 2.0 / ((1.0 - z * z) * dp * dp);
    }
}

// Calls visit(a, x, weight) at every point of the grid, `radial` points per nucleus along the
// radius and `polar` by 2 `polar` on each sphere, `a` the nucleus whose cell the point's weight
// is of: the integral of f over the fuzzy cell of nucleus a (Becke's cell function w_a, and the
// cells add up to 1 everywhere) is the sum of weight f(x) over the points of a.
inline void becke_cells(const std::vector<wfn::Nucleus>& nuclei, int radial, int polar,
                        const std::function<void(std::size_t, const wfn::Vec3&, double)>& visit) {
    std::vector<double> ct, wt;
    gauss_legendre(polar, ct, wt);
    const int azimuthal = 2 * polar;
    const std::size_t n = nuclei.size();
    for (std::size_t a = 0; a < n; ++a) {
        const wfn::Vec3& centre = nuclei[a].position;
        const double R = nuclei[a].atomic_number == 1 ? 0.35 : 0.7;
        for (int i = 1; i <= radial; ++i) {
            const double t = std::numbers::pi * i / (radial + 1);
            const double xr = std::cos(t);
            const double r = R * (1.0 + xr) / (1.0 - xr);
            const double wr = std::numbers::pi / (radial + 1) * std::sin(t) * r * r * 2.0 * R /
                              ((1.0 - xr) * (1.0 - xr));
            for (int j = 0; j < polar; ++j) {
                const double st = std::sqrt(1.0 - ct[j] * ct[j]);
                for (int k = 0; k < azimuthal; ++k) {
                    const double phi = 2.0 * std::numbers::pi * k / azimuthal;
                    const wfn::Vec3 x{centre[0] + r * st * std::cos(phi),
                                      centre[1] + r * st * std::sin(phi), centre[2] + r * ct[j]};
                    // Becke cell weight of nucleus a at x.
                    double own = 0.0, total = 0.0;
                    for (std::size_t b = 0; b < n; ++b) {
                        double pb = 1.0;
                        for (std::size_t c = 0; c < n && pb > 0.0; ++c) {
                            if (c == b) continue;
                            const double rb = wfn::distance(x, nuclei[b].position);
                            const double rc = wfn::distance(x, nuclei[c].position);
                            double mu =
                                (rb - rc) / wfn::distance(nuclei[b].position, nuclei[c].position);
                            for (int s = 0; s < 3; ++s) mu = 1.5 * mu - 0.5 * mu * mu * mu;
                            pb *= 0.5 * (1.0 - mu);
                        }
                        total += pb;
                        if (b == a) own = pb;
                    }
                    if (own == 0.0) continue;
                    visit(a, x, wr * wt[j] * (2.0 * std::numbers::pi / azimuthal) * own / total);
                }
            }
        }
    }
}

// Calls visit(x, weight) at every point of the grid: the integral of f over all space is the
// sum of weight f(x).
inline void becke_grid(const std::vector<wfn::Nucleus>& nuclei, int radial, int polar,
                       const std::function<void(const wfn::Vec3&, double)>& visit) {
    becke_cells(nuclei, radial, polar,
                [&](std::size_t, const wfn::Vec3& x, double weight) { visit(x, weight); });
}

}  // namespace testdata
