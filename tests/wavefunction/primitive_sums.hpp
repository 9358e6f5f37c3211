// An independent evaluation of a model's density for the tests: every basis function written
// out as the Cartesian primitives it is made of, each orbital as coefficients over them, and
// rho, its gradient and Hessian and G summed orbital by orbital straight from the derivatives
// of x^l y^m z^n exp(-a r^2), with pow() and no screening, grouping, shared exponentials or
// density matrix. Slow and plain on purpose: the engine is checked against it.
#pragma once

#include <cmath>
#include <vector>

#include "wavefunction/density.hpp"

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

}  // namespace testdata
