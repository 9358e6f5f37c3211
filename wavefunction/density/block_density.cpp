// The block evaluator: the near groups of a block of points, their functions at every point as
// one matrix, the orbitals by matrix products, and the sums per point (block_density.hpp).
#include "wavefunction/density/block_density.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>

// The loops over the points of a block write arrays that none of their inputs overlaps: g++ is
// told so, or the many arrays of a loop keep it from vectorising them. (clang's counterpart,
// assume_safety, turns into an error where a sanitizer keeps the loop from vectorising; its
// own runtime checks vectorise these loops well enough.)
#if defined(__GNUC__) && !defined(__clang__)
#define POINTS_LOOP _Pragma("GCC ivdep")
#else
#define POINTS_LOOP
#endif

namespace wfn {

namespace {

// The matrix product out = A^T B of the block evaluator: A is K x R (row stride lda), B is
// K x P (row stride ldb), out is R x P (row stride ldo), all row-major; R a multiple of 4 and P
// of 2 W. Each tile of 4 x 2W results stays in registers over the whole sum (eight vectors of W
// doubles, two of them a row of B and one broadcast element of A at a time), so each
// multiply-add reads a third of a number from memory; a strip of B is reused for every tile of
// its columns. The body is compiled twice: for the x86-64 baseline every machine has (W = 2,
// its 128-bit registers), and with AVX2 and FMA where the processor has them (W = 4; chosen once,
// at run time): the portable build runs at the speed of the machine it runs on.
// (The vector types by their width: a vector_size that depends on a template parameter is
// dropped silently by g++ 12 in an alias, leaving a plain double.)
template <int W>
struct VectorOf;
template <>
struct VectorOf<2> {
    using type = double __attribute__((vector_size(16)));
};
template <>
struct VectorOf<4> {
    using type = double __attribute__((vector_size(32)));
};

template <int W>
[[gnu::always_inline]] inline void product_at_b(std::size_t K, std::size_t R, std::size_t P,
                                                const double* A, std::size_t lda, const double* B,
                                                std::size_t ldb, double* out, std::size_t ldo) {
    using Vector = typename VectorOf<W>::type;
    static_assert(sizeof(Vector) == 8 * W);
    for (std::size_t p = 0; p < P; p += 2 * W)
        for (std::size_t r = 0; r < R; r += 4) {
            Vector c00{}, c01{}, c10{}, c11{}, c20{}, c21{}, c30{}, c31{};
            const double* a = A + r;
            const double* b = B + p;
            for (std::size_t k = 0; k < K; ++k, a += lda, b += ldb) {
                Vector b0, b1;
                std::memcpy(&b0, b, sizeof b0);
                std::memcpy(&b1, b + W, sizeof b1);
                const double a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
                c00 += a0 * b0;
                c01 += a0 * b1;
                c10 += a1 * b0;
                c11 += a1 * b1;
                c20 += a2 * b0;
                c21 += a2 * b1;
                c30 += a3 * b0;
                c31 += a3 * b1;
            }
            double* o = out + r * ldo + p;
            std::memcpy(o, &c00, sizeof c00);
            std::memcpy(o + W, &c01, sizeof c01);
            std::memcpy(o + ldo, &c10, sizeof c10);
            std::memcpy(o + ldo + W, &c11, sizeof c11);
            std::memcpy(o + 2 * ldo, &c20, sizeof c20);
            std::memcpy(o + 2 * ldo + W, &c21, sizeof c21);
            std::memcpy(o + 3 * ldo, &c30, sizeof c30);
            std::memcpy(o + 3 * ldo + W, &c31, sizeof c31);
        }
}

// e^x for the screened exponentials of the block, -745 < x <= 0 (below, 0), in a form that
// vectorises over the points: x = k ln 2 + r with |r| <= ln 2 / 2 (k by the rounding of
// 1.5 * 2^52, ln 2 in two parts), e^r by its Taylor series to r^13 / 13! (the remainder is
// below 2e-17 of the sum), and 2^k built in the exponent bits. Within 2 ulp of the libm value.
[[gnu::always_inline]] inline double exp_of_negative(double x) {
    const double shifter = 6755399441055744.0;  // 1.5 * 2^52
    const double clamped = x < -700.0 ? -700.0 : x;
    const double t = clamped * 1.4426950408889634 + shifter;
    const double k = t - shifter;
    const double r = (clamped - k * 0.693147180369123816490) - k * 1.90821492927058770002e-10;
    double p = 1.0 / 6227020800.0;
    p = p * r + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    std::int64_t bits;
    std::memcpy(&bits, &t, sizeof bits);
    std::int64_t shifter_bits;
    std::memcpy(&shifter_bits, &shifter, sizeof shifter_bits);
    const std::int64_t scale_bits = (bits - shifter_bits + 1023) << 52;
    double scale;
    std::memcpy(&scale, &scale_bits, sizeof scale);
    return x < -700.0 ? 0.0 : p * scale;
}

std::size_t rounded_up(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

thread_local BlockStats stats_;

// One thread's arrays, kept between blocks: the near functions (rows) at the points (columns
// of `stride`, one set of columns per component: value, gradient, Hessian), their coefficients
// both ways round, the orbitals at the points and the sums per point.
struct BlockScratch {
    std::vector<double> chi, c, c_t, x, dx, y, g;
    std::vector<std::uint32_t> near;
    // Per point: its offsets from a group's centre, r^2, the radial factors, the powers of the
    // offsets, and the sums.
    std::vector<double> d[3], r2, radial[3], powers, sums;
};

}  // namespace

// The block evaluation, a friend of OrbitalDensity: its body is compiled twice, for the
// baseline and for AVX2 with FMA (the entry points below), every loop over the points of the
// block running over contiguous arrays.
struct BlockEvaluation {
    using Group = OrbitalDensity::Group;

    // A group's functions at every point of the block, with their gradients and Hessians as asked:
    // component j of function f at point k into chi[f * ldchi + j * stride + k]. The same
    // screening per point and primitive as the single-point engine, so each point gets
    // contributions from the same primitives; a primitive screened out at a point adds zero.
    // C = A^T B (product_at_b), counted and timed for the bench. A function of its own, inlined
    // as the product is: a lambda would be compiled once, for the baseline, and called from
    // both codes (as g++ 12 did in a larger batch of the unity build, at 3 % of the peak).
    template <int W>
    [[gnu::always_inline]] static inline void multiply(std::size_t K, std::size_t R, std::size_t P,
                                                       const double* A, std::size_t lda,
                                                       const double* B, std::size_t ldb,
                                                       double* C) {
        const auto start = std::chrono::steady_clock::now();
        product_at_b<W>(K, R, P, A, lda, B, ldb, C, P);
        stats_.multiply_adds += static_cast<std::uint64_t>(K) * R * P;
        stats_.product_seconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // order 0: values; 1: and gradients; 2: and Hessians.
    template <int order>
    [[gnu::always_inline]] static inline void group_values(const OrbitalDensity& field,
                                                           const Group& group, BlockScratch& s,
                                                           std::size_t n, double* chi,
                                                           std::size_t ldchi, std::size_t stride) {
        double* r2 = s.r2.data();
        double* R0 = s.radial[0].data();
        double* R1 = s.radial[1].data();
        double* R2 = s.radial[2].data();
        POINTS_LOOP
        for (std::size_t k = 0; k < n; ++k) R0[k] = R1[k] = R2[k] = 0.0;
        for (std::uint32_t i = 0; i < group.primitives; ++i) {
            const OrbitalDensity::Primitive& p = field.primitives_[group.first_primitive + i];
            const double cutoff2 = field.screen_ ? p.cutoff2 : std::numeric_limits<double>::max();
            const double a = p.exponent, c = p.coefficient;
            POINTS_LOOP
            for (std::size_t k = 0; k < n; ++k) {
                const double e = r2[k] > cutoff2 ? 0.0 : c * exp_of_negative(-a * r2[k]);
                R0[k] += e;
                R1[k] += a * e;
                if constexpr (order == 2) R2[k] += a * a * e;
            }
        }
        POINTS_LOOP
        for (std::size_t k = 0; k < n; ++k) {
            R1[k] *= -2.0;
            R2[k] *= 4.0;
        }
        // powers[(axis * (max_power + 3) + j) * stride + k] = d_axis^j at point k
        const int top = group.max_l + 2;
        double* pw = s.powers.data();
        const auto power = [&](int axis, int j) {
            return pw + (static_cast<std::size_t>(axis) * (max_power + 3) +
                         static_cast<std::size_t>(j)) *
                            stride;
        };
        for (int axis = 0; axis < 3; ++axis) {
            double* p0 = power(axis, 0);
            POINTS_LOOP
            for (std::size_t k = 0; k < n; ++k) p0[k] = 1.0;
            for (int j = 1; j <= top; ++j) {
                const double* below = power(axis, j - 1);
                double* here = power(axis, j);
                const double* d = s.d[axis].data();
                POINTS_LOOP
                for (std::size_t k = 0; k < n; ++k) here[k] = below[k] * d[k];
            }
        }
        const std::size_t width = order == 2 ? 10 : order == 1 ? 4 : 1;
        for (std::uint32_t f = 0; f < group.functions; ++f) {
            const OrbitalDensity::Function& fn = field.functions_[group.first_function + f];
            double* o = chi + f * ldchi;
            for (std::size_t j = 0; j < width; ++j) POINTS_LOOP
            for (std::size_t k = 0; k < n; ++k) o[j * stride + k] = 0.0;
            for (std::uint32_t t = 0; t < fn.terms; ++t) {
                const OrbitalDensity::Term& term = field.terms_[fn.first_term + t];
                const int a = term.x, b = term.y, cz = term.z;
                const double kc = term.coefficient;
                const double* X0 = power(0, a);
                const double* Y0 = power(1, b);
                const double* Z0 = power(2, cz);
                const double* Xp = power(0, a + 1);
                const double* Yp = power(1, b + 1);
                const double* Zp = power(2, cz + 1);
                // The lower powers times their exponents (zero where the power is 0 or 1).
                const double* Xm = power(0, a > 0 ? a - 1 : 0);
                const double* Ym = power(1, b > 0 ? b - 1 : 0);
                const double* Zm = power(2, cz > 0 ? cz - 1 : 0);
                const double am = a, bm = b, cm = cz;
                if constexpr (order == 0) {
                    POINTS_LOOP
                    for (std::size_t k = 0; k < n; ++k)
                        o[k] += kc * (X0[k] * Y0[k] * Z0[k] * R0[k]);
                    continue;
                }
                POINTS_LOOP
                for (std::size_t k = 0; k < n; ++k) {
                    const double xm = am * Xm[k], ym = bm * Ym[k], zm = cm * Zm[k];
                    o[k] += kc * (X0[k] * Y0[k] * Z0[k] * R0[k]);
                    o[stride + k] += kc * (Y0[k] * Z0[k] * (xm * R0[k] + Xp[k] * R1[k]));
                    o[2 * stride + k] += kc * (X0[k] * Z0[k] * (ym * R0[k] + Yp[k] * R1[k]));
                    o[3 * stride + k] += kc * (X0[k] * Y0[k] * (zm * R0[k] + Zp[k] * R1[k]));
                }
                if constexpr (order == 2) {
                    const double* Xmm = power(0, a > 1 ? a - 2 : 0);
                    const double* Ymm = power(1, b > 1 ? b - 2 : 0);
                    const double* Zmm = power(2, cz > 1 ? cz - 2 : 0);
                    const double* Xpp = power(0, a + 2);
                    const double* Ypp = power(1, b + 2);
                    const double* Zpp = power(2, cz + 2);
                    const double amm = a * (a - 1.0), bmm = b * (b - 1.0), cmm = cz * (cz - 1.0);
                    const double a1 = 2.0 * a + 1.0, b1 = 2.0 * b + 1.0, c1 = 2.0 * cz + 1.0;
                    POINTS_LOOP
                    for (std::size_t k = 0; k < n; ++k) {
                        const double xm = am * Xm[k], ym = bm * Ym[k], zm = cm * Zm[k];
                        const double r0 = R0[k], r1 = R1[k], rr = R2[k];
                        o[4 * stride + k] +=
                            kc *
                            (Y0[k] * Z0[k] * (amm * Xmm[k] * r0 + a1 * X0[k] * r1 + Xpp[k] * rr));
                        o[5 * stride + k] +=
                            kc *
                            (X0[k] * Z0[k] * (bmm * Ymm[k] * r0 + b1 * Y0[k] * r1 + Ypp[k] * rr));
                        o[6 * stride + k] +=
                            kc *
                            (X0[k] * Y0[k] * (cmm * Zmm[k] * r0 + c1 * Z0[k] * r1 + Zpp[k] * rr));
                        o[7 * stride + k] +=
                            kc * (Z0[k] * (xm * ym * r0 + (xm * Yp[k] + Xp[k] * ym) * r1 +
                                           Xp[k] * Yp[k] * rr));
                        o[8 * stride + k] +=
                            kc * (Y0[k] * (xm * zm * r0 + (xm * Zp[k] + Xp[k] * zm) * r1 +
                                           Xp[k] * Zp[k] * rr));
                        o[9 * stride + k] +=
                            kc * (X0[k] * (ym * zm * r0 + (ym * Zp[k] + Yp[k] * zm) * r1 +
                                           Yp[k] * Zp[k] * rr));
                    }
                }
            }
        }
    }

    // The sizes of a block's matrices: the near functions (and rounded up to 4), the orbitals
    // rounded up to 4, the points rounded up to 8 (stride) and the row stride of chi.
    struct Sizes {
        std::size_t near_functions, functions, orbitals, stride, ldchi;
    };

    // The near groups of the block, their functions at every point (`width` components: the
    // value, with the gradient, with the Hessian) into s.chi, and their coefficients as s.c
    // (and, with `transposed`, s.c_t), the padding cleared.
    [[gnu::always_inline]] static inline Sizes functions_at(const OrbitalDensity& field,
                                                            std::span<const Vec3> points,
                                                            std::span<const std::size_t> index,
                                                            std::size_t width, bool transposed,
                                                            BlockScratch& s) {
        const std::size_t n = index.size();

        // The block's centre and radius: a group is near where some point of the block is
        // within its screening radius of it.
        Vec3 centre{};
        POINTS_LOOP
        for (std::size_t k = 0; k < n; ++k) centre = centre + points[index[k]];
        centre = (1.0 / static_cast<double>(n)) * centre;
        double radius = 0.0;
        POINTS_LOOP
        for (std::size_t k = 0; k < n; ++k)
            radius = std::max(radius, distance(points[index[k]], centre));

        s.near.clear();
        std::size_t near_functions = 0;
        for (std::size_t g = 0; g < field.groups_.size(); ++g) {
            const Group& group = field.groups_[g];
            if (field.screen_) {
                if (group.cutoff2 < 0.0) continue;
                const double reach = std::sqrt(group.cutoff2) + radius;
                const Vec3 d = centre - group.centre;
                if (dot(d, d) > reach * reach) continue;
            }
            s.near.push_back(static_cast<std::uint32_t>(g));
            near_functions += group.functions;
        }

        const std::size_t norb = field.occupations_.size();
        const std::size_t orbitals = rounded_up(std::max<std::size_t>(norb, 1), 4);
        const std::size_t functions = rounded_up(std::max<std::size_t>(near_functions, 1), 4);
        const std::size_t stride = rounded_up(n, 8);  // points, padded
        const std::size_t ldchi = width * stride;

        // The near functions at every point, and their coefficients as two matrices.
        // group_values writes every number of a near function's row below n; what lies beyond
        // (the padding rows, and the padding columns of the points) is cleared here, not the
        // whole matrix, whose clearing took a fifth of a block's time.
        if (s.chi.size() < functions * ldchi) s.chi.resize(functions * ldchi);
        std::fill(s.chi.begin() + static_cast<std::ptrdiff_t>(near_functions * ldchi),
                  s.chi.begin() + static_cast<std::ptrdiff_t>(functions * ldchi), 0.0);
        if (n < stride)
            for (std::size_t row = 0; row < near_functions; ++row)
                for (std::size_t j = 0; j < width; ++j) {
                    double* columns = s.chi.data() + row * ldchi + j * stride;
                    std::fill(columns + n, columns + stride, 0.0);
                }
        s.c.assign(functions * orbitals, 0.0);
        if (transposed) s.c_t.assign(orbitals * functions, 0.0);
        for (auto& v : s.d) v.resize(stride);
        s.r2.resize(stride);
        for (auto& v : s.radial) v.resize(stride);
        s.powers.resize(3 * (max_power + 3) * stride);
        std::size_t row = 0;
        for (const std::uint32_t g : s.near) {
            const Group& group = field.groups_[g];
            POINTS_LOOP
            for (std::size_t k = 0; k < n; ++k) {
                const Vec3& x = points[index[k]];
                for (int a = 0; a < 3; ++a) s.d[a][k] = x[a] - group.centre[a];
                s.r2[k] = s.d[0][k] * s.d[0][k] + s.d[1][k] * s.d[1][k] + s.d[2][k] * s.d[2][k];
            }
            double* chi = s.chi.data() + row * ldchi;
            if (width == 10)
                group_values<2>(field, group, s, n, chi, ldchi, stride);
            else if (width == 4)
                group_values<1>(field, group, s, n, chi, ldchi, stride);
            else
                group_values<0>(field, group, s, n, chi, ldchi, stride);
            for (std::uint32_t f = 0; f < group.functions; ++f) {
                const double* from = field.coefficients_.data() + (group.first_function + f) * norb;
                std::copy(from, from + norb, s.c.data() + (row + f) * orbitals);
                if (transposed)
                    for (std::size_t i = 0; i < norb; ++i) s.c_t[i * functions + row + f] = from[i];
            }
            row += group.functions;
        }
        return {near_functions, functions, orbitals, stride, ldchi};
    }

    // The orbitals alone: X = C^T chi, its rows copied out (evaluate_orbitals_block).
    template <int W>
    [[gnu::always_inline]] static inline void orbitals_run(const OrbitalDensity& field,
                                                           std::span<const Vec3> points,
                                                           std::span<const std::size_t> index,
                                                           double* values, std::size_t ld) {
        thread_local BlockScratch s;
        const std::size_t n = index.size();
        const Sizes z = functions_at(field, points, index, 1, false, s);
        s.x.assign(z.orbitals * z.stride, 0.0);
        multiply<W>(z.near_functions, z.orbitals, z.stride, s.c.data(), z.orbitals, s.chi.data(),
                    z.ldchi, s.x.data());
        const std::size_t norb = field.occupations_.size();
        for (std::size_t i = 0; i < norb; ++i) {
            const double* from = s.x.data() + i * z.stride;
            std::copy(from, from + n, values + i * ld);
        }
    }

    // W: the doubles of the code's vectors (product_at_b).
    template <int W>
    [[gnu::always_inline]] static inline void run(const OrbitalDensity& field,
                                                  std::span<const Vec3> points,
                                                  std::span<const std::size_t> index,
                                                  Derivatives derivatives, const BlockOutput& out) {
        const std::size_t n = index.size();
        const bool first = derivatives != Derivatives::none;
        const bool second = derivatives == Derivatives::second;
        const bool kinetic = out.kinetic != nullptr;
        const bool orbital_gradients = second || kinetic;  // grad X
        // The functions' values, with their gradients and Hessians where they are needed.
        const std::size_t width = second ? 10 : first || kinetic ? 4 : 1;

        thread_local BlockScratch s;
        const Sizes z = functions_at(field, points, index, width, true, s);
        const std::size_t near_functions = z.near_functions, functions = z.functions,
                          orbitals = z.orbitals, stride = z.stride, ldchi = z.ldchi;
        const std::size_t norb = field.occupations_.size();

        // X = C^T chi: the orbitals at every point; grad X likewise.
        s.x.assign(orbitals * stride, 0.0);
        multiply<W>(near_functions, orbitals, stride, s.c.data(), orbitals, s.chi.data(), ldchi,
                    s.x.data());
        if (orbital_gradients) {
            s.dx.assign(orbitals * 3 * stride, 0.0);
            multiply<W>(near_functions, orbitals, 3 * stride, s.c.data(), orbitals,
                        s.chi.data() + stride, ldchi, s.dx.data());
        }
        // Y = n X, then G = C Y: each near function's share of the density's derivatives.
        const std::vector<double>& occupation = field.occupations_;
        if (first) {
            s.y.assign(orbitals * stride, 0.0);
            for (std::size_t i = 0; i < norb; ++i) POINTS_LOOP
            for (std::size_t k = 0; k < n; ++k)
                s.y[i * stride + k] = occupation[i] * s.x[i * stride + k];
            s.g.assign(functions * stride, 0.0);
            multiply<W>(orbitals, functions, stride, s.c_t.data(), functions, s.y.data(), stride,
                        s.g.data());
        }

        // The sums per point, over the orbitals and over the near functions, each a loop over
        // the points: rho, gradient (3), Hessian (6: xx yy zz xy xz yz), 2 G.
        s.sums.assign(11 * stride, 0.0);
        const auto sum = [&](int q) {
            return s.sums.data() + static_cast<std::size_t>(q) * stride;
        };
        for (std::size_t i = 0; i < norb; ++i) {
            const double ni = occupation[i];
            const double* x = s.x.data() + i * stride;
            double* rho = sum(0);
            POINTS_LOOP
            for (std::size_t k = 0; k < n; ++k) rho[k] += ni * x[k] * x[k];
        }
        if (first)
            for (std::size_t f = 0; f < near_functions; ++f) {
                const double* g = s.g.data() + f * stride;
                const double* chi = s.chi.data() + f * ldchi;
                for (int q = 1; q < (second ? 10 : 4); ++q) {
                    const double* c = chi + static_cast<std::size_t>(q) * stride;
                    double* to = sum(q);
                    POINTS_LOOP
                    for (std::size_t k = 0; k < n; ++k) to[k] += 2.0 * g[k] * c[k];
                }
            }
        if (orbital_gradients)
            for (std::size_t i = 0; i < norb; ++i) {
                const double ni = occupation[i], two_n = 2.0 * ni;
                const double* p1 = s.dx.data() + i * 3 * stride;
                const double* p2 = p1 + stride;
                const double* p3 = p2 + stride;
                if (second) {
                    double *xx = sum(4), *yy = sum(5), *zz = sum(6), *xy = sum(7), *xz = sum(8),
                           *yz = sum(9);
                    POINTS_LOOP
                    for (std::size_t k = 0; k < n; ++k) {
                        xx[k] += two_n * p1[k] * p1[k];
                        yy[k] += two_n * p2[k] * p2[k];
                        zz[k] += two_n * p3[k] * p3[k];
                        xy[k] += two_n * p1[k] * p2[k];
                        xz[k] += two_n * p1[k] * p3[k];
                        yz[k] += two_n * p2[k] * p3[k];
                    }
                }
                if (kinetic) {
                    double* two_g = sum(10);
                    POINTS_LOOP
                    for (std::size_t k = 0; k < n; ++k)
                        two_g[k] += ni * (p1[k] * p1[k] + p2[k] * p2[k] + p3[k] * p3[k]);
                }
            }

        POINTS_LOOP

        for (std::size_t k = 0; k < n; ++k) {
            double v[11];
            for (int q = 0; q < 11; ++q) v[q] = sum(q)[k];
            if (!field.extra_.empty()) {
                double edf[10] = {};
                field.add_extra_density_at(points[index[k]], kinetic, edf, v[10]);
                for (int q = 0; q < 10; ++q) v[q] += edf[q];
            }
            const std::size_t at = index[k];
            if (out.rho) out.rho[at] = v[0];
            if (out.gradient) out.gradient[at] = {v[1], v[2], v[3]};
            if (out.hessian)
                out.hessian[at] = {{{v[4], v[7], v[8]}, {v[7], v[5], v[9]}, {v[8], v[9], v[6]}}};
            if (out.kinetic) out.kinetic[at] = 0.5 * v[10];
        }
    }
};

namespace {

void block_baseline(const OrbitalDensity& field, std::span<const Vec3> points,
                    std::span<const std::size_t> index, Derivatives derivatives,
                    const BlockOutput& out) {
    BlockEvaluation::run<2>(field, points, index, derivatives, out);
}

#if defined(__x86_64__)
[[gnu::target("avx2,fma")]] void block_avx2(const OrbitalDensity& field,
                                            std::span<const Vec3> points,
                                            std::span<const std::size_t> index,
                                            Derivatives derivatives, const BlockOutput& out) {
    BlockEvaluation::run<4>(field, points, index, derivatives, out);
}
#endif

void orbitals_baseline(const OrbitalDensity& field, std::span<const Vec3> points,
                       std::span<const std::size_t> index, double* values, std::size_t ld) {
    BlockEvaluation::orbitals_run<2>(field, points, index, values, ld);
}

#if defined(__x86_64__)
[[gnu::target("avx2,fma")]] void orbitals_avx2(const OrbitalDensity& field,
                                               std::span<const Vec3> points,
                                               std::span<const std::size_t> index, double* values,
                                               std::size_t ld) {
    BlockEvaluation::orbitals_run<4>(field, points, index, values, ld);
}
#endif

using BlockRun = void (*)(const OrbitalDensity&, std::span<const Vec3>,
                          std::span<const std::size_t>, Derivatives, const BlockOutput&);

bool has_avx2() {
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

BlockRun code_run(BlockCode code) {
#if defined(__x86_64__)
    if (code == BlockCode::avx2) return block_avx2;
#endif
    return block_baseline;
}

std::atomic<BlockRun> chosen_run{code_run(has_avx2() ? BlockCode::avx2 : BlockCode::baseline)};

}  // namespace

void OrbitalDensity::evaluate_block(std::span<const Vec3> points,
                                    std::span<const std::size_t> index, Derivatives derivatives,
                                    const BlockOutput& out) const {
    if (index.empty()) return;
    if (index.size() > max_block_size)
        throw std::invalid_argument("a block of " + std::to_string(index.size()) +
                                    " points (at most " + std::to_string(max_block_size) + ")");
    chosen_run.load(std::memory_order_relaxed)(*this, points, index, derivatives, out);
}

void OrbitalDensity::evaluate_orbitals_block(std::span<const Vec3> points,
                                             std::span<const std::size_t> index, double* values,
                                             std::size_t stride) const {
    if (index.empty()) return;
    if (index.size() > max_block_size)
        throw std::invalid_argument("a block of " + std::to_string(index.size()) +
                                    " points (at most " + std::to_string(max_block_size) + ")");
    if (stride < index.size())
        throw std::invalid_argument("a stride of " + std::to_string(stride) + " for " +
                                    std::to_string(index.size()) + " points");
#if defined(__x86_64__)
    if (block_code() == BlockCode::avx2) {
        orbitals_avx2(*this, points, index, values, stride);
        return;
    }
#endif
    orbitals_baseline(*this, points, index, values, stride);
}

bool use_block_code(BlockCode code) {
    if (code == BlockCode::avx2 && !has_avx2()) return false;
    chosen_run = code_run(code);
    return true;
}

BlockCode block_code() {
    return chosen_run.load() == block_baseline ? BlockCode::baseline : BlockCode::avx2;
}

BlockStats block_stats() { return stats_; }

Blocks blocks_of(std::span<const Vec3> points, std::size_t size, double cell) {
    Blocks out;
    size = std::clamp<std::size_t>(size, 1, OrbitalDensity::max_block_size);
    const std::size_t n = points.size();
    out.order.resize(n);
    std::iota(out.order.begin(), out.order.end(), std::size_t{0});
    if (n > 0) {
        Vec3 low = points[0];
        for (const Vec3& p : points)
            for (int a = 0; a < 3; ++a) low[a] = std::min(low[a], p[a]);
        // The Morton key of a point's cell: the bits of its three cell numbers interleaved (21
        // bits each; a molecule spans far fewer cells).
        const auto key = [&](const Vec3& p) {
            std::uint64_t k = 0;
            for (int a = 0; a < 3; ++a) {
                const double c = std::floor((p[a] - low[a]) / cell);
                const auto v = static_cast<std::uint64_t>(std::clamp(c, 0.0, 2097151.0));
                for (int bit = 0; bit < 21; ++bit) k |= ((v >> bit) & 1u) << (3 * bit + a);
            }
            return k;
        };
        // Sorted as (key, index) pairs: the same order as a stable sort of the indices by key,
        // without a look-up of each index's key in every comparison (a third of the time).
        std::vector<std::pair<std::uint64_t, std::size_t>> keyed(n);
        for (std::size_t i = 0; i < n; ++i) keyed[i] = {key(points[i]), i};
        std::sort(keyed.begin(), keyed.end());
        for (std::size_t i = 0; i < n; ++i) out.order[i] = keyed[i].second;
    }
    for (std::size_t start = 0; start < n; start += size) out.starts.push_back(start);
    out.starts.push_back(n);
    return out;
}

DensityValues sized_values(std::size_t points, Derivatives derivatives, bool kinetic) {
    DensityValues v;
    v.rho.assign(points, 0.0);
    if (derivatives != Derivatives::none) v.gradient.assign(points, Vec3{});
    if (derivatives == Derivatives::second) v.hessian.assign(points, Mat3{});
    if (kinetic) v.kinetic.assign(points, 0.0);
    return v;
}

void evaluate_blocks(const OrbitalDensity& field, std::span<const Vec3> points,
                     const Blocks& blocks, std::size_t first, std::size_t last,
                     Derivatives derivatives, const BlockOutput& to) {
    for (std::size_t b = first; b < last && b < blocks.count(); ++b) {
        const std::span<const std::size_t> index(blocks.order.data() + blocks.starts[b],
                                                 blocks.starts[b + 1] - blocks.starts[b]);
        field.evaluate_block(points, index, derivatives, to);
    }
}

void evaluate_blocks(const OrbitalDensity& field, std::span<const Vec3> points,
                     const Blocks& blocks, std::size_t first, std::size_t last,
                     Derivatives derivatives, DensityValues& out) {
    BlockOutput to;
    to.rho = out.rho.empty() ? nullptr : out.rho.data();
    to.gradient = out.gradient.empty() ? nullptr : out.gradient.data();
    to.hessian = out.hessian.empty() ? nullptr : out.hessian.data();
    to.kinetic = out.kinetic.empty() ? nullptr : out.kinetic.data();
    evaluate_blocks(field, points, blocks, first, last, derivatives, to);
}

DensityValues evaluate_points(const OrbitalDensity& field, std::span<const Vec3> points,
                              Derivatives derivatives, bool kinetic) {
    DensityValues out = sized_values(points.size(), derivatives, kinetic);
    const Blocks blocks = blocks_of(points);
    evaluate_blocks(field, points, blocks, 0, blocks.count(), derivatives, out);
    return out;
}

}  // namespace wfn
