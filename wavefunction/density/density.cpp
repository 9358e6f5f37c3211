// Density, gradient and Hessian from the occupied orbitals over the functions of the near
// shells; the kinetic energy density G from the same orbital gradients.
#include "wavefunction/density/density.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>

namespace wfn {

namespace {

constexpr double negligible = 1e-20;

// Squared distance beyond which c * |d^k chi| < negligible for the value and every
// derivative up to the second of every Cartesian function chi = x^l y^m z^n exp(-a r^2) of
// degree l + m + n <= L, c being the largest coefficient it is multiplied by.
//
// The bound. At distance r each |x|, |y|, |z| <= r, so a power |x|^j <= (1 + r)^j, and with
// j <= L + 2 in every factor below, <= (1 + r)^(L + 2). The axis factors, d^k/dx^k of
// x^l exp(-a x^2) over exp(-a x^2):
//   f0 = x^l,  f1 = l x^(l-1) - 2a x^(l+1),  f2 = l(l-1) x^(l-2) - 2a(2l+1) x^l + 4a^2 x^(l+2),
// so |f1| <= (l + 2a)(1 + r)^(l+1) and |f2| <= ((l + 2a)^2 - l + 2a)(1 + r)^(l+2). Each
// derivative up to the second is f2 f0 f0, f1 f1 f0, f1 f0 f0 or f0 f0 f0 over the axes, so
// all of them are at most K (1 + r)^(L+2) exp(-a r^2), with K = (L + 2a)^2 + 2a + 1 (the 1
// for the value when L + 2a < 1). For h functions at small exponents K is about 26, from the
// l(l - 1) = 20 of the second derivative: no constant factor on 4a^2 alone covers it. A
// contracted function is a sum of such terms, each bounded on its own.
//
// The radius. The bound falls below negligible where a r^2 = ln(S) + (L + 2) ln(1 + r),
// S = c K / negligible. The right side is g(r)^2 a with g concave and increasing and
// g(0) > 0 (S > 1), so there is one root r*, and g(r) < r above it. Since ln(1 + r) <= r, the
// root of a r^2 = ln S + (L + 2) r lies above r*; from there r <- g(r) descends to r* and
// every step stays above it (g is increasing and g(r*) = r*). So wherever the steps stop, r is
// a safe radius, no margin needed; near r* each step shrinks the gap by a factor
// (L + 2) / (2 a r (1 + r)) <= 7 / (2 ln S), under 0.25 whenever c K > 1e-14, so a few steps
// give r* to 1e-6 of itself. Beyond r* the bound keeps falling (its log's slope, (L + 2) /
// (1 + r) - 2ar, is negative there).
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

// d^k/dx^k of x^l exp(-a x^2), divided by exp(-a x^2), for k = 0, 1, 2 and l = 0..5 (s to h):
// the extra density's primitives.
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

// Scratch of one thread's evaluations, kept between them.
struct Scratch {
    std::vector<double> chi;  // per function of a group: value, gradient (1..3), Hessian (4..9)
    // phi[j * orbitals + i]: orbital i's value (j = 0), gradient (1..3) and Hessian (4..9).
    std::vector<double> phi;
};

}  // namespace

// A group while the shells are gathered: every contracted shell on its own; one-primitive
// shells by centre and exponent, their coefficient moved into the terms.
struct OrbitalDensity::Gathered {
    Vec3 centre;
    std::vector<double> exponents, coefficients;
    int max_l = 0;
    std::vector<std::vector<Term>> functions;
    std::vector<std::size_t> function_numbers;
};

OrbitalDensity::OrbitalDensity(const Wavefunction& w, bool screen) : screen_(screen) {
    const std::vector<Vec3> at = centres(w);
    const std::vector<Gathered> gathered = gather_groups(w, at);
    lay_out_orbitals(w, gathered);
    add_groups(gathered);
    add_extra_density(w, at);
    primitive_count_ = w.basis.primitive_count() + w.edf_primitives.size();
}

std::vector<OrbitalDensity::Gathered> OrbitalDensity::gather_groups(const Wavefunction& w,
                                                                    const std::vector<Vec3>& at) {
    std::vector<Gathered> gathered;
    std::map<std::pair<int, double>, std::size_t> single;
    for (const Shell& s : w.basis.shells) {
        const bool one = s.exponents.size() == 1 && s.coefficients.size() == 1;
        std::size_t g = gathered.size();
        if (one) {
            const auto it = single.find({s.centre, s.exponents[0]});
            if (it != single.end())
                g = it->second;
            else
                single.emplace(std::make_pair(s.centre, s.exponents[0]), g);
        }
        if (g == gathered.size()) {
            Gathered b;
            b.centre = at[static_cast<std::size_t>(s.centre)];
            b.exponents = s.exponents;
            b.coefficients = one ? std::vector<double>{1.0} : s.coefficients;
            gathered.push_back(std::move(b));
        }
        Gathered& b = gathered[g];
        b.max_l = std::max(b.max_l, s.l);
        const auto& order = cartesian_order(s.l);
        const auto& functions = w.basis.angular_of(s).functions;
        for (std::size_t f = 0; f < functions.size(); ++f) {
            std::vector<Term> terms;
            for (const wfn::Term& t : functions[f]) {
                const Powers& p = order[static_cast<std::size_t>(t.component)];
                terms.push_back(Term{static_cast<std::uint8_t>(p[0]),
                                     static_cast<std::uint8_t>(p[1]),
                                     static_cast<std::uint8_t>(p[2]),
                                     t.coefficient * (one ? s.coefficients[0] : 1.0)});
            }
            b.functions.push_back(std::move(terms));
            b.function_numbers.push_back(s.first_function + f);
        }
    }
    return gathered;
}

// The occupied orbitals, function-major in group order: c[place * norb + i].
void OrbitalDensity::lay_out_orbitals(const Wavefunction& w,
                                      const std::vector<Gathered>& gathered) {
    std::vector<std::size_t> occupied;
    for (std::size_t i = 0; i < w.orbitals.size(); ++i)
        if (w.orbitals[i].occupation != 0.0) occupied.push_back(i);
    const std::size_t norb = occupied.size();
    orbital_count_ = norb;
    std::vector<std::size_t> place(w.basis.functions);
    {
        std::size_t next = 0;
        for (const Gathered& b : gathered)
            for (std::size_t f : b.function_numbers) place[f] = next++;
    }
    std::vector<double>& c = coefficients_;
    c.assign(w.basis.functions * norb, 0.0);
    std::vector<double>& n = occupations_;
    n.assign(norb, 0.0);
    spins_.assign(norb, Spin::both);
    for (std::size_t i = 0; i < norb; ++i) {
        const Orbital& o = w.orbitals[occupied[i]];
        n[i] = o.occupation;
        spins_[i] = o.spin;
        for (std::size_t f = 0; f < w.basis.functions && f < o.coefficients.size(); ++f)
            c[place[f] * norb + i] = o.coefficients[f];
    }
}

void OrbitalDensity::add_groups(const std::vector<Gathered>& gathered) {
    const std::vector<double>& c = coefficients_;
    const std::vector<double>& n = occupations_;
    const std::size_t norb = n.size();
    for (const Gathered& b : gathered) {
        Group group{};
        group.centre = b.centre;
        group.max_l = b.max_l;
        group.first_primitive = static_cast<std::uint32_t>(primitives_.size());
        const std::size_t contraction = std::min(b.exponents.size(), b.coefficients.size());
        group.primitives = static_cast<std::uint32_t>(contraction);
        group.first_function = static_cast<std::uint32_t>(functions_.size());
        group.functions = static_cast<std::uint32_t>(b.functions.size());
        double terms_sum = 0.0;
        for (const auto& f : b.functions) {
            functions_.push_back(Function{static_cast<std::uint32_t>(terms_.size()),
                                          static_cast<std::uint32_t>(f.size())});
            double sum = 0.0;
            for (const Term& t : f) {
                terms_.push_back(t);
                sum += std::abs(t.coefficient);
            }
            terms_sum = std::max(terms_sum, sum);
        }
        // The density is quadratic in the orbital coefficients: the largest term a group can
        // add is bounded by its own largest coefficient (times the occupation) times the
        // largest of all.
        double weight = 0.0;
        for (std::size_t f = 0; f < b.functions.size(); ++f) {
            const double* cf = c.data() + (group.first_function + f) * norb;
            for (std::size_t i = 0; i < norb; ++i)
                weight = std::max(weight, std::abs(cf[i]) * std::max(1.0, std::abs(n[i])));
        }
        group.cutoff2 = -1.0;
        for (std::size_t i = 0; i < contraction; ++i) {
            const double scale = std::abs(b.coefficients[i]) * terms_sum * weight;
            const double r2 = cutoff_squared(b.exponents[i], b.max_l, scale);
            primitives_.push_back(Primitive{b.exponents[i], b.coefficients[i], r2});
            group.cutoff2 = std::max(group.cutoff2, r2);
        }
        groups_.push_back(group);
    }
}

// The extra density's primitives, numbered by shell (w.edf_shells, or else one shell a centre).
void OrbitalDensity::add_extra_density(const Wavefunction& w, const std::vector<Vec3>& at) {
    if (!w.edf_shells.empty() && w.edf_shells.size() != w.edf_primitives.size())
        throw std::invalid_argument(std::to_string(w.edf_shells.size()) +
                                    " extra density shell numbers for " +
                                    std::to_string(w.edf_primitives.size()) + " primitives");
    std::map<int, std::size_t> shell_number;
    for (std::size_t p = 0; p < w.edf_primitives.size() && p < w.edf_coefficients.size(); ++p) {
        const wfn::Primitive& q = w.edf_primitives[p];
        const int key = w.edf_shells.empty() ? q.center : w.edf_shells[p];
        const std::size_t shell = shell_number.emplace(key, shell_number.size()).first->second;
        const int l = q.powers[0] + q.powers[1] + q.powers[2];
        extra_.push_back(
            ExtraPrimitive{at[static_cast<std::size_t>(q.center)], q.powers[0], q.powers[1],
                           q.powers[2], q.exponent, w.edf_coefficients[p],
                           cutoff_squared(q.exponent, l, std::abs(w.edf_coefficients[p])), shell});
    }
    extra_shells_ = shell_number.size();
}

DensityPoint OrbitalDensity::evaluate_as(const Vec3& x, Evaluation what) const {
    switch (what) {
        case Evaluation::gradient:
            return evaluate_at<Evaluation::gradient>(x);
        case Evaluation::kinetic:
            return evaluate_at<Evaluation::kinetic>(x);
        case Evaluation::hessian:
            break;
    }
    return evaluate_at<Evaluation::hessian>(x);
}

// One kernel for all three: the Hessian and G only add sums of their own, so the density and
// its gradient come out the same whichever is asked for, and the Hessian the same with G or
// without, bit for bit. Long on purpose: it is the inner loop of every search and path step; its
// stages (the near groups' functions, their share of the orbitals, the sums over the orbitals, the
// extra density) pass each other the thread's scratch and the orders' compile-time switches, and
// the engine's bit-for-bit promises above hang on the order of its sums, which a split would have
// to keep by hand.
template <Evaluation order>
DensityPoint OrbitalDensity::evaluate_at(const Vec3& x) const {
    constexpr bool hessian = order != Evaluation::gradient;
    constexpr std::size_t width = hessian ? 10 : 4;  // numbers per function and orbital
    const std::size_t norb = occupations_.size();
    thread_local Scratch s;
    s.phi.assign(norb * width, 0.0);

    double pw[3][max_power + 3];
    for (const Group& group : groups_) {
        const double d[3] = {x[0] - group.centre[0], x[1] - group.centre[1],
                             x[2] - group.centre[2]};
        const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (screen_ && r2 > group.cutoff2) continue;
        // The radial part and its derivatives by r^2: E = sum c e, R1 = -2 sum c a e,
        // R2 = 4 sum c a^2 e (dE/dx = x R1, d2E/dx2 = R1 + x^2 R2, d2E/dxdy = x y R2).
        double e0 = 0.0, e1 = 0.0, e2 = 0.0;
        bool any = false;
        for (std::uint32_t i = 0; i < group.primitives; ++i) {
            const Primitive& p = primitives_[group.first_primitive + i];
            if (screen_ && r2 > p.cutoff2) continue;
            const double ce = p.coefficient * std::exp(-p.exponent * r2);
            e0 += ce;
            e1 += p.exponent * ce;
            if constexpr (hessian) e2 += p.exponent * p.exponent * ce;
            any = true;
        }
        if (!any) continue;
        const double R0 = e0, R1 = -2.0 * e1, R2 = 4.0 * e2;
        for (int k = 0; k < 3; ++k) {
            pw[k][0] = 1.0;
            for (int j = 1; j <= group.max_l + 2; ++j) pw[k][j] = pw[k][j - 1] * d[k];
        }
        s.chi.assign(group.functions * width, 0.0);
        for (std::uint32_t f = 0; f < group.functions; ++f) {
            const Function& fn = functions_[group.first_function + f];
            double* out = s.chi.data() + f * width;
            for (std::uint32_t t = 0; t < fn.terms; ++t) {
                const Term& term = terms_[fn.first_term + t];
                const int a = term.x, b = term.y, cz = term.z;
                const double X0 = pw[0][a], Y0 = pw[1][b], Z0 = pw[2][cz];
                const double Xm = a > 0 ? a * pw[0][a - 1] : 0.0;
                const double Ym = b > 0 ? b * pw[1][b - 1] : 0.0;
                const double Zm = cz > 0 ? cz * pw[2][cz - 1] : 0.0;
                const double Xp = pw[0][a + 1], Yp = pw[1][b + 1], Zp = pw[2][cz + 1];
                const double k = term.coefficient;
                out[0] += k * (X0 * Y0 * Z0 * R0);
                out[1] += k * (Y0 * Z0 * (Xm * R0 + Xp * R1));
                out[2] += k * (X0 * Z0 * (Ym * R0 + Yp * R1));
                out[3] += k * (X0 * Y0 * (Zm * R0 + Zp * R1));
                if constexpr (hessian) {
                    const double Xmm = a > 1 ? a * (a - 1) * pw[0][a - 2] : 0.0;
                    const double Ymm = b > 1 ? b * (b - 1) * pw[1][b - 2] : 0.0;
                    const double Zmm = cz > 1 ? cz * (cz - 1) * pw[2][cz - 2] : 0.0;
                    const double Xpp = pw[0][a + 2], Ypp = pw[1][b + 2], Zpp = pw[2][cz + 2];
                    out[4] += k * (Y0 * Z0 * (Xmm * R0 + (2 * a + 1) * X0 * R1 + Xpp * R2));
                    out[5] += k * (X0 * Z0 * (Ymm * R0 + (2 * b + 1) * Y0 * R1 + Ypp * R2));
                    out[6] += k * (X0 * Y0 * (Zmm * R0 + (2 * cz + 1) * Z0 * R1 + Zpp * R2));
                    out[7] += k * (Z0 * (Xm * Ym * R0 + (Xm * Yp + Xp * Ym) * R1 + Xp * Yp * R2));
                    out[8] += k * (Y0 * (Xm * Zm * R0 + (Xm * Zp + Xp * Zm) * R1 + Xp * Zp * R2));
                    out[9] += k * (X0 * (Ym * Zm * R0 + (Ym * Zp + Yp * Zm) * R1 + Yp * Zp * R2));
                }
            }
        }
        // Every orbital takes the group's share: the loops run over the orbitals, four
        // functions at a time (their coefficient rows lie one after the other), so that each
        // number of each orbital is read and written once for the four.
        const double* rows = coefficients_.data() + group.first_function * norb;
        std::uint32_t f = 0;
        for (; f + 4 <= group.functions; f += 4) {
            const double* r0 = rows + f * norb;
            const double* r1 = r0 + norb;
            const double* r2 = r1 + norb;
            const double* r3 = r2 + norb;
            const double* c = s.chi.data() + f * width;
            for (std::size_t j = 0; j < width; ++j) {
                const double c0 = c[j], c1 = c[width + j], c2 = c[2 * width + j],
                             c3 = c[3 * width + j];
                double* p = s.phi.data() + j * norb;
                for (std::size_t i = 0; i < norb; ++i)
                    p[i] += c0 * r0[i] + c1 * r1[i] + c2 * r2[i] + c3 * r3[i];
            }
        }
        for (; f < group.functions; ++f) {
            const double* r0 = rows + f * norb;
            const double* c = s.chi.data() + f * width;
            for (std::size_t j = 0; j < width; ++j) {
                const double c0 = c[j];
                double* p = s.phi.data() + j * norb;
                for (std::size_t i = 0; i < norb; ++i) p[i] += c0 * r0[i];
            }
        }
    }

    DensityPoint out;
    double h[6] = {};
    double two_g = 0.0;  // sum_i n_i |grad phi_i|^2
    const double* phi = s.phi.data();
    for (std::size_t i = 0; i < norb; ++i) {
        const double n = occupations_[i];
        const double p0 = phi[i], p1 = phi[norb + i], p2 = phi[2 * norb + i],
                     p3 = phi[3 * norb + i];
        out.rho += n * p0 * p0;
        const double two_n = 2.0 * n;
        out.gradient[0] += two_n * p0 * p1;
        out.gradient[1] += two_n * p0 * p2;
        out.gradient[2] += two_n * p0 * p3;
        if constexpr (hessian) {
            const double* q = phi + 4 * norb + i;  // q[j * norb]: the Hessian's j-th number
            h[0] += two_n * (p1 * p1 + p0 * q[0]);
            h[1] += two_n * (p2 * p2 + p0 * q[norb]);
            h[2] += two_n * (p3 * p3 + p0 * q[2 * norb]);
            h[3] += two_n * (p1 * p2 + p0 * q[3 * norb]);
            h[4] += two_n * (p1 * p3 + p0 * q[4 * norb]);
            h[5] += two_n * (p2 * p3 + p0 * q[5 * norb]);
            if constexpr (order == Evaluation::kinetic) two_g += n * (p1 * p1 + p2 * p2 + p3 * p3);
        }
    }

    // The extra density, and with G the von Weizsaecker term of each of its shells.
    if (!extra_.empty()) {
        double edf[10] = {};
        add_extra_density_at(x, order == Evaluation::kinetic, edf, two_g);
        out.rho += edf[0];
        for (int i = 0; i < 3; ++i) out.gradient[static_cast<std::size_t>(i)] += edf[1 + i];
        if constexpr (hessian)
            for (int i = 0; i < 6; ++i) h[i] += edf[4 + i];
    }
    if constexpr (order == Evaluation::kinetic) out.kinetic = 0.5 * two_g;
    if constexpr (hessian)
        out.hessian = {{{h[0], h[3], h[4]}, {h[3], h[1], h[5]}, {h[4], h[5], h[2]}}};
    return out;
}

void OrbitalDensity::add_extra_density_at(const Vec3& x, bool kinetic, double edf[10],
                                          double& two_g) const {
    thread_local std::vector<double> shells;  // per shell: value and gradient
    if (kinetic) shells.assign(extra_shells_ * 4, 0.0);
    AxisFactors fx, fy, fz;
    for (const ExtraPrimitive& q : extra_) {
        const double dx = x[0] - q.centre[0], dy = x[1] - q.centre[1], dz = x[2] - q.centre[2];
        const double r2 = dx * dx + dy * dy + dz * dz;
        if (screen_ && r2 > q.cutoff2) continue;
        const double e = q.coefficient * std::exp(-q.exponent * r2);
        const int l = q.l + q.m + q.n;
        axis_factors(dx, q.exponent, l, fx);
        axis_factors(dy, q.exponent, l, fy);
        axis_factors(dz, q.exponent, l, fz);
        const double x0 = fx.f0[q.l], x1 = fx.f1[q.l], x2 = fx.f2[q.l];
        const double y0 = fy.f0[q.m], y1 = fy.f1[q.m], y2 = fy.f2[q.m];
        const double z0 = fz.f0[q.n], z1 = fz.f1[q.n], z2 = fz.f2[q.n];
        const double chi[10] = {x0 * y0 * z0 * e, x1 * y0 * z0 * e, x0 * y1 * z0 * e,
                                x0 * y0 * z1 * e, x2 * y0 * z0 * e, x0 * y2 * z0 * e,
                                x0 * y0 * z2 * e, x1 * y1 * z0 * e, x1 * y0 * z1 * e,
                                x0 * y1 * z1 * e};
        for (int j = 0; j < 10; ++j) edf[j] += chi[j];
        if (kinetic)
            for (int j = 0; j < 4; ++j) shells[q.shell * 4 + static_cast<std::size_t>(j)] += chi[j];
    }
    if (!kinetic) return;
    // Each extra shell's von Weizsaecker term, |grad rho_s|^2 / (8 rho_s) (density.hpp); where a
    // shell is screened out it adds nothing.
    for (std::size_t k = 0; k < extra_shells_; ++k) {
        const double* shell = shells.data() + k * 4;
        if (shell[0] > 0.0)
            two_g += (shell[1] * shell[1] + shell[2] * shell[2] + shell[3] * shell[3]) /
                     (4.0 * shell[0]);
    }
}

}  // namespace wfn
