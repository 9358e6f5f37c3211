// Density, gradient and Hessian from primitives and orbitals; the kinetic energy density G
// from the same orbital gradients.
#include "density.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>

namespace wfn {

namespace {

constexpr double negligible = 1e-20;

// d^k/dx^k of x^l exp(-a x^2), divided by exp(-a x^2), for k = 0, 1, 2 and l = 0..5 (s to h).
struct AxisFactors {
    double f0[max_power + 1], f1[max_power + 1], f2[max_power + 1];
};

inline void axis_factors(double d, double a, int max_l, AxisFactors& out) {
    double pw[max_power + 3];  // d^0 .. d^(max_power + 2)
    pw[0] = 1.0;
    for (int k = 1; k <= max_l + 2; ++k) pw[k] = pw[k - 1] * d;
    const double two_a = 2.0 * a;
    for (int l = 0; l <= max_l; ++l) {
        const double lower1 = l >= 1 ? l * pw[l - 1] : 0.0;
        const double lower2 = l >= 2 ? l * (l - 1) * pw[l - 2] : 0.0;
        out.f0[l] = pw[l];
        out.f1[l] = lower1 - two_a * pw[l + 1];
        out.f2[l] = lower2 - two_a * (2 * l + 1) * pw[l] + two_a * two_a * pw[l + 2];
    }
}

// Squared distance beyond which c * |d^k chi| < negligible for the value and every
// derivative up to the second of every Cartesian function chi = x^l y^m z^n exp(-a r^2) of
// the group (l + m + n <= L), c being the group's largest coefficient.
//
// The bound. At distance r each |x|, |y|, |z| <= r, so a power |x|^j <= (1 + r)^j, and with
// j <= L + 2 in every factor below, <= (1 + r)^(L + 2). The axis factors of axis_factors:
//   f0 = x^l,  f1 = l x^(l-1) - 2a x^(l+1),  f2 = l(l-1) x^(l-2) - 2a(2l+1) x^l + 4a^2 x^(l+2),
// so |f1| <= (l + 2a)(1 + r)^(l+1) and |f2| <= ((l + 2a)^2 - l + 2a)(1 + r)^(l+2). Each
// derivative up to the second is f2 f0 f0, f1 f1 f0, f1 f0 f0 or f0 f0 f0 over the axes, so
// all of them are at most K (1 + r)^(L+2) exp(-a r^2), with K = (L + 2a)^2 + 2a + 1 (the 1
// for the value when L + 2a < 1). For h functions at small exponents K is about 26, from the
// l(l - 1) = 20 of the second derivative: no constant factor on 4a^2 alone covers it.
//
// The radius. The bound falls below negligible where a r^2 = ln(S) + (L + 2) ln(1 + r),
// S = c K / negligible. The right side is g(r)^2 a with g concave and increasing and
// g(0) > 0 (S > 1), so there is one root r*, and g(r) < r above it. Since ln(1 + r) <= r, the root
// of a r^2 = ln S + (L + 2) r lies above r*; from there r <- g(r) descends to r* and every
// step stays above it (g is increasing and g(r*) = r*). So wherever the steps stop, r is a
// safe radius, no margin needed; near r* each step shrinks the gap by a factor
// (L + 2) / (2 a r (1 + r)) <= 7 / (2 ln S), under 0.25 whenever c K > 1e-14, so
// a few steps give r* to 1e-6 of itself. Beyond r* the bound keeps falling (its log's slope, (L +
// 2) / (1 + r) - 2ar, is negative there).
double cutoff_squared(double a, int max_l, double c) {
    if (!(c > 0.0)) return -1.0;
    const double K = (max_l + 2.0 * a) * (max_l + 2.0 * a) + 2.0 * a + 1.0;
    const double log_S = std::log(c * K / negligible);
    const double p = max_l + 2.0;
    const double discriminant = p * p + 4.0 * a * log_S;
    if (discriminant < 0.0) return -1.0;  // a r^2 > ln S + p r for every r: negligible everywhere
    double r = (p + std::sqrt(discriminant)) / (2.0 * a);
    for (int step = 0; step < 50; ++step) {
        const double next = std::sqrt(std::max(0.0, log_S + p * std::log1p(r)) / a);
        const bool settled = r - next < 1e-6 * r;
        r = next;
        if (settled) break;
    }
    return r * r;
}

}  // namespace

OrbitalDensity::OrbitalDensity(const Wavefunction& w, bool screen) : screen_(screen) {
    std::vector<std::size_t> occupied;
    for (std::size_t i = 0; i < w.orbitals.size(); ++i)
        if (w.orbitals[i].occupation != 0.0) occupied.push_back(i);
    const std::size_t norb = occupied.size();
    primitive_count_ = w.primitives.size() + w.edf_primitives.size();
    coefficients_.assign(w.primitives.size() * norb, 0.0);
    for (std::size_t k = 0; k < norb; ++k) {
        const Orbital& o = w.orbitals[occupied[k]];
        occupations_.push_back(o.occupation);
        for (std::size_t p = 0; p < w.primitives.size(); ++p)
            coefficients_[p * norb + k] = o.coefficients[p];
    }
    edf_ = w.edf_coefficients;
    if (!w.edf_shells.empty() && w.edf_shells.size() != w.edf_primitives.size())
        throw std::invalid_argument(std::to_string(w.edf_shells.size()) +
                                    " extra density shell numbers for " +
                                    std::to_string(w.edf_primitives.size()) + " primitives");
    std::map<int, std::size_t> shell_number;
    for (std::size_t p = 0; p < w.edf_primitives.size(); ++p) {
        const int key = w.edf_shells.empty() ? w.edf_primitives[p].center : w.edf_shells[p];
        edf_shell_.push_back(shell_number.emplace(key, shell_number.size()).first->second);
    }
    edf_shell_count_ = shell_number.size();

    std::map<std::tuple<int, double>, std::size_t> where;
    auto group_of = [&](const Primitive& p) -> Group& {
        const auto key = std::make_tuple(p.center, p.exponent);
        auto it = where.find(key);
        if (it == where.end()) {
            it = where.emplace(key, groups_.size()).first;
            groups_.push_back(Group{
                w.nuclei[static_cast<std::size_t>(p.center)].position, p.exponent, 0.0, 0, {}, {}});
        }
        return groups_[it->second];
    };
    for (std::size_t p = 0; p < w.primitives.size(); ++p) {
        const Primitive& prim = w.primitives[p];
        Group& g = group_of(prim);
        g.members.push_back({p, prim.powers[0], prim.powers[1], prim.powers[2]});
    }
    for (std::size_t p = 0; p < w.edf_primitives.size(); ++p) {
        const Primitive& prim = w.edf_primitives[p];
        Group& g = group_of(prim);
        g.edf_members.push_back({p, prim.powers[0], prim.powers[1], prim.powers[2]});
    }
    for (Group& g : groups_) {
        // The density is quadratic in the orbital coefficients: the largest term a group can
        // add is bounded by its own largest coefficient times the largest of all.
        double c = 0.0;
        for (const Member& m : g.members) {
            g.max_l = std::max(g.max_l, m.l + m.m + m.n);
            for (std::size_t k = 0; k < norb; ++k)
                c = std::max(c, std::abs(coefficients_[m.index * norb + k]) *
                                    std::max(1.0, std::abs(occupations_[k])));
        }
        for (const Member& m : g.edf_members) {
            g.max_l = std::max(g.max_l, m.l + m.m + m.n);
            c = std::max(c, std::abs(edf_[m.index]));
        }
        g.cutoff2 = cutoff_squared(g.exponent, g.max_l, c);
    }
}

DensityPoint OrbitalDensity::evaluate(const Vec3& x) const { return evaluate_at<false>(x); }

DensityPoint OrbitalDensity::evaluate_with_kinetic(const Vec3& x) const {
    return evaluate_at<true>(x);
}

// One kernel for both: the kinetic energy density only adds sums of its own, so the density
// and its derivatives come out the same, bit for bit, with it or without.
template <bool with_kinetic>
DensityPoint OrbitalDensity::evaluate_at(const Vec3& x) const {
    const std::size_t norb = occupations_.size();
    // phi[k*10 + j]: orbital k's value (j = 0), gradient (1..3) and Hessian (4..9: xx yy zz
    // xy xz yz).
    thread_local std::vector<double> phi;
    phi.assign(norb * 10, 0.0);
    DensityPoint out;
    double edf[10] = {};
    // shells[s*4 + j]: extra density shell s's value (j = 0) and gradient (1..3).
    double* shells = nullptr;
    if constexpr (with_kinetic) {
        thread_local std::vector<double> storage;
        storage.assign(edf_shell_count_ * 4, 0.0);
        shells = storage.data();
    }
    AxisFactors fx, fy, fz;
    for (const Group& g : groups_) {
        const double dx = x[0] - g.centre[0];
        const double dy = x[1] - g.centre[1];
        const double dz = x[2] - g.centre[2];
        const double r2 = dx * dx + dy * dy + dz * dz;
        if (screen_ && r2 > g.cutoff2) continue;
        const double e = std::exp(-g.exponent * r2);
        axis_factors(dx, g.exponent, g.max_l, fx);
        axis_factors(dy, g.exponent, g.max_l, fy);
        axis_factors(dz, g.exponent, g.max_l, fz);
        const auto chi_of = [&](const Member& m, double chi[10]) {
            const double x0 = fx.f0[m.l], x1 = fx.f1[m.l], x2 = fx.f2[m.l];
            const double y0 = fy.f0[m.m], y1 = fy.f1[m.m], y2 = fy.f2[m.m];
            const double z0 = fz.f0[m.n], z1 = fz.f1[m.n], z2 = fz.f2[m.n];
            chi[0] = x0 * y0 * z0 * e;
            chi[1] = x1 * y0 * z0 * e;
            chi[2] = x0 * y1 * z0 * e;
            chi[3] = x0 * y0 * z1 * e;
            chi[4] = x2 * y0 * z0 * e;
            chi[5] = x0 * y2 * z0 * e;
            chi[6] = x0 * y0 * z2 * e;
            chi[7] = x1 * y1 * z0 * e;
            chi[8] = x1 * y0 * z1 * e;
            chi[9] = x0 * y1 * z1 * e;
        };
        // Without occupied orbitals (a density of extra primitives alone) the orbital
        // members add nothing, and have no row of coefficients to read.
        if (norb > 0)
            for (const Member& m : g.members) {
                double chi[10];
                chi_of(m, chi);
                const double* c = &coefficients_[m.index * norb];
                for (std::size_t k = 0; k < norb; ++k) {
                    const double ck = c[k];
                    if (ck == 0.0) continue;
                    double* p = &phi[k * 10];
                    for (int j = 0; j < 10; ++j) p[j] += ck * chi[j];
                }
            }
        for (const Member& m : g.edf_members) {
            double chi[10];
            chi_of(m, chi);
            for (int j = 0; j < 10; ++j) edf[j] += edf_[m.index] * chi[j];
            if constexpr (with_kinetic) {
                double* shell = &shells[edf_shell_[m.index] * 4];
                for (int j = 0; j < 4; ++j) shell[j] += edf_[m.index] * chi[j];
            }
        }
    }
    double h[6] = {};
    double two_g = 0.0;  // sum_i n_i |grad phi_i|^2
    for (std::size_t k = 0; k < norb; ++k) {
        const double n = occupations_[k];
        const double* p = &phi[k * 10];
        out.rho += n * p[0] * p[0];
        const double two_n = 2.0 * n;
        out.gradient[0] += two_n * p[0] * p[1];
        out.gradient[1] += two_n * p[0] * p[2];
        out.gradient[2] += two_n * p[0] * p[3];
        h[0] += two_n * (p[1] * p[1] + p[0] * p[4]);
        h[1] += two_n * (p[2] * p[2] + p[0] * p[5]);
        h[2] += two_n * (p[3] * p[3] + p[0] * p[6]);
        h[3] += two_n * (p[1] * p[2] + p[0] * p[7]);
        h[4] += two_n * (p[1] * p[3] + p[0] * p[8]);
        h[5] += two_n * (p[2] * p[3] + p[0] * p[9]);
        if constexpr (with_kinetic) two_g += n * (p[1] * p[1] + p[2] * p[2] + p[3] * p[3]);
    }
    if constexpr (with_kinetic) {
        // Each extra shell's von Weizsaecker term, |grad rho_s|^2 / (8 rho_s) (density.hpp);
        // where a shell is screened out it adds nothing.
        for (std::size_t s = 0; s < edf_shell_count_; ++s) {
            const double* shell = &shells[s * 4];
            if (shell[0] > 0.0)
                two_g += (shell[1] * shell[1] + shell[2] * shell[2] + shell[3] * shell[3]) /
                         (4.0 * shell[0]);
        }
        out.kinetic = 0.5 * two_g;
    }
    out.rho += edf[0];
    for (int i = 0; i < 3; ++i) out.gradient[static_cast<std::size_t>(i)] += edf[1 + i];
    for (int i = 0; i < 6; ++i) h[i] += edf[4 + i];
    out.hessian = {{{h[0], h[3], h[4]}, {h[3], h[1], h[5]}, {h[4], h[5], h[2]}}};
    return out;
}

}  // namespace wfn
