// An independent evaluation of a model's density for the tests: every basis function written
// out as the Cartesian primitives it is made of, each orbital as coefficients over them, and
// rho, its gradient and Hessian and G summed orbital by orbital straight from the derivatives
// of x^l y^m z^n exp(-a r^2), with pow() and no screening, grouping, shared exponentials or
// density matrix. Slow and plain on purpose: the engine is checked against it. Also the
// overlaps of the occupied orbitals, written independently of the readers' (Gaussian product
// and binomial expansion, where the basis layer uses a recurrence).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "wavefunction/density/core_density.hpp"
#include "wavefunction/density/density.hpp"

namespace testdata {

struct Expansion {
    std::vector<wfn::Primitive> primitives;
    std::vector<std::vector<double>> orbitals;  // per orbital of the model: one per primitive
};

// Shell by shell, primitive by primitive, function by function, term by term: so for shells
// of one primitive and one function (a .wfn file), primitive k is function k.
inline Expansion expand(const wfn::Wavefunction& w) {
    Expansion e;
    e.orbitals.resize(w.orbitals.size());
    for (const wfn::Shell& s : w.basis.shells) {
        const auto& functions = w.basis.angular_of(s).functions;
        for (std::size_t i = 0; i < s.exponents.size(); ++i)
            for (std::size_t f = 0; f < functions.size(); ++f)
                for (const wfn::Term& t : functions[f]) {
                    e.primitives.push_back(wfn::Primitive{
                        s.centre, wfn::cartesian_order(s.l)[static_cast<std::size_t>(t.component)],
                        s.exponents[i]});
                    for (std::size_t k = 0; k < w.orbitals.size(); ++k)
                        e.orbitals[k].push_back(s.coefficients[i] * t.coefficient *
                                                w.orbitals[k].coefficients[s.first_function + f]);
                }
    }
    return e;
}

// d^k/dx^k of x^l exp(-a x^2) over exp(-a x^2), k = 0, 1, 2.
inline double axis(double x, int l, double a, int k) {
    const auto p = [&](int n) { return n < 0 ? 0.0 : std::pow(x, n); };
    if (k == 0) return p(l);
    if (k == 1) return l * p(l - 1) - 2 * a * p(l + 1);
    return l * (l - 1) * p(l - 2) - 2 * a * (2 * l + 1) * p(l) + 4 * a * a * p(l + 2);
}

// Value (0), gradient (1..3) and Hessian (4..9: xx yy zz xy xz yz) of a primitive at x.
inline std::vector<double> primitive_derivatives(const wfn::Wavefunction& w,
                                                 const wfn::Primitive& q, const wfn::Vec3& x) {
    const wfn::Vec3 d = wfn::operator-(x, w.nuclei[static_cast<std::size_t>(q.center)].position);
    const double e = std::exp(-q.exponent * wfn::dot(d, d));
    const auto f = [&](int kx, int ky, int kz) {
        return axis(d[0], q.powers[0], q.exponent, kx) * axis(d[1], q.powers[1], q.exponent, ky) *
               axis(d[2], q.powers[2], q.exponent, kz) * e;
    };
    return {f(0, 0, 0), f(1, 0, 0), f(0, 1, 0), f(0, 0, 1), f(2, 0, 0),
            f(0, 2, 0), f(0, 0, 2), f(1, 1, 0), f(1, 0, 1), f(0, 1, 1)};
}

// rho = sum_i n_i phi_i^2 plus the extra density, its derivatives, and G = 1/2 sum_i n_i
// |grad phi_i|^2 (the extra density's G is left out: set `kinetic` only without one).
inline wfn::DensityPoint by_primitives(const wfn::Wavefunction& w, const Expansion& e,
                                       const wfn::Vec3& x) {
    std::vector<std::vector<double>> chi;
    for (const wfn::Primitive& q : e.primitives) chi.push_back(primitive_derivatives(w, q, x));
    wfn::DensityPoint out;
    double h[6] = {}, g = 0.0;
    for (std::size_t k = 0; k < w.orbitals.size(); ++k) {
        const double n = w.orbitals[k].occupation;
        if (n == 0.0) continue;
        double phi[10] = {};
        for (std::size_t p = 0; p < chi.size(); ++p)
            for (int j = 0; j < 10; ++j) phi[j] += e.orbitals[k][p] * chi[p][j];
        out.rho += n * phi[0] * phi[0];
        for (int i = 0; i < 3; ++i) out.gradient[i] += 2 * n * phi[0] * phi[1 + i];
        const int pair[6][2] = {{1, 1}, {2, 2}, {3, 3}, {1, 2}, {1, 3}, {2, 3}};
        for (int j = 0; j < 6; ++j)
            h[j] += 2 * n * (phi[pair[j][0]] * phi[pair[j][1]] + phi[0] * phi[4 + j]);
        g += 0.5 * n * (phi[1] * phi[1] + phi[2] * phi[2] + phi[3] * phi[3]);
    }
    for (std::size_t k = 0; k < w.edf_primitives.size(); ++k) {
        const std::vector<double> c = primitive_derivatives(w, w.edf_primitives[k], x);
        out.rho += w.edf_coefficients[k] * c[0];
        for (int i = 0; i < 3; ++i) out.gradient[i] += w.edf_coefficients[k] * c[1 + i];
        for (int j = 0; j < 6; ++j) h[j] += w.edf_coefficients[k] * c[4 + j];
    }
    out.hessian = {{{h[0], h[3], h[4]}, {h[3], h[1], h[5]}, {h[4], h[5], h[2]}}};
    out.kinetic = g;
    return out;
}

inline double odd_double_factorial(int n) {  // (n)!! for odd n, (-1)!! = 1
    double r = 1.0;
    for (int k = n; k > 1; k -= 2) r *= k;
    return r;
}

// Overlap of two unnormalised Cartesian primitives: Gaussian product centre P, then each
// axis expanded binomially about P; odd moments vanish.
inline double primitive_overlap(const wfn::Wavefunction& w, const wfn::Primitive& a,
                                const wfn::Primitive& b) {
    const wfn::Vec3& A = w.nuclei[static_cast<std::size_t>(a.center)].position;
    const wfn::Vec3& B = w.nuclei[static_cast<std::size_t>(b.center)].position;
    const double p = a.exponent + b.exponent;
    const wfn::Vec3 ab = wfn::operator-(A, B);
    double s = std::exp(-a.exponent * b.exponent / p * wfn::dot(ab, ab)) *
               std::pow(std::numbers::pi / p, 1.5);
    for (int k = 0; k < 3; ++k) {
        const double P = (a.exponent * A[k] + b.exponent * B[k]) / p;
        const int la = a.powers[k], lb = b.powers[k];
        double axis = 0.0;
        for (int i = 0; i <= la; ++i)
            for (int j = 0; j <= lb; ++j) {
                if ((i + j) % 2 != 0) continue;
                const double moment =
                    odd_double_factorial(i + j - 1) / std::pow(2.0 * p, (i + j) / 2);
                axis += std::tgamma(la + 1.0) / (std::tgamma(i + 1.0) * std::tgamma(la - i + 1.0)) *
                        std::tgamma(lb + 1.0) / (std::tgamma(j + 1.0) * std::tgamma(lb - j + 1.0)) *
                        std::pow(P - A[k], la - i) * std::pow(P - B[k], lb - j) * moment;
            }
        s *= axis;
    }
    return s;
}

// <phi_i|phi_j> for all pairs of the occupied orbitals.
inline std::vector<std::vector<double>> occupied_overlaps(const wfn::Wavefunction& w) {
    const Expansion e = expand(w);
    const std::size_t n = e.primitives.size();
    std::vector<double> s(n * n);
    for (std::size_t p = 0; p < n; ++p)
        for (std::size_t q = 0; q <= p; ++q)
            s[p * n + q] = s[q * n + p] = primitive_overlap(w, e.primitives[p], e.primitives[q]);
    std::vector<const std::vector<double>*> occ;
    for (std::size_t k = 0; k < w.orbitals.size(); ++k)
        if (w.orbitals[k].occupation > 0.0) occ.push_back(&e.orbitals[k]);
    std::vector<std::vector<double>> out(occ.size(), std::vector<double>(occ.size(), 0.0));
    for (std::size_t i = 0; i < occ.size(); ++i)
        for (std::size_t j = 0; j < occ.size(); ++j)
            for (std::size_t p = 0; p < n; ++p)
                for (std::size_t q = 0; q < n; ++q)
                    out[i][j] += (*occ[i])[p] * s[p * n + q] * (*occ[j])[q];
    return out;
}

// The engine against the plain sum at points about each nucleus (of the first twelve) and
// between near pairs, to 1e-12 of the quantity's scale: rho, its gradient (scale: its length,
// or rho where it vanishes), its Hessian (its largest element) and G. The gradient alone comes
// out as the full evaluation's, bit for bit. Model cores are added first, as bondpath does.
inline void expect_engine_matches_plain_sum(wfn::Wavefunction w) {
    using wfn::operator+;
    using wfn::operator*;
    wfn::add_core_densities(w);
    if (!w.edf_primitives.empty()) w.edf_shells.clear();  // G of the plain sum leaves it out
    const wfn::OrbitalDensity field(w);
    const Expansion e = expand(w);
    std::vector<wfn::Vec3> points;
    const wfn::Vec3 offsets[] = {{0.31, -0.17, 0.23}, {-0.9, 0.6, 1.1}};
    for (std::size_t a = 0; a < w.nuclei.size() && a < 12; ++a) {
        for (const wfn::Vec3& d : offsets) points.push_back(w.nuclei[a].position + d);
        for (std::size_t b = a + 1; b < w.nuclei.size() && b < 12; ++b)
            if (wfn::distance(w.nuclei[a].position, w.nuclei[b].position) < 3.5)
                points.push_back(0.5 * (w.nuclei[a].position + w.nuclei[b].position) +
                                 wfn::Vec3{0.05, 0.1, -0.07});
    }
    for (const wfn::Vec3& x : points) {
        const wfn::DensityPoint got = field.evaluate_with_kinetic(x);
        const wfn::DensityPoint want = by_primitives(w, e, x);
        EXPECT_NEAR(got.rho, want.rho, 1e-12 * std::abs(want.rho));
        const double g_scale = std::max(wfn::norm(want.gradient), std::abs(want.rho));
        double h_scale = 0.0;
        for (const wfn::Vec3& row : want.hessian)
            for (double v : row) h_scale = std::max(h_scale, std::abs(v));
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(got.gradient[i], want.gradient[i], 1e-12 * g_scale) << i;
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(got.hessian[i][j], want.hessian[i][j], 1e-12 * h_scale) << i << j;
        }
        if (w.edf_primitives.empty()) {
            EXPECT_NEAR(got.kinetic, want.kinetic, 1e-12 * want.kinetic);
        }
        const wfn::DensityPoint gradient_only = field.evaluate_gradient(x);
        EXPECT_EQ(gradient_only.rho, got.rho);
        EXPECT_EQ(gradient_only.gradient, got.gradient);
    }
}

}  // namespace testdata
