// Kinetic-energy integrals over pairs of contracted shells, each primitive pair's 1D overlap
// tables (two powers further on the ket's side) shared by all its component pairs.
#include "wavefunction/basis/kinetic.hpp"

#include <cmath>
#include <cstddef>
#include <functional>
#include <numbers>

namespace wfn {

namespace {

// The ket's powers go two past the shell's: the second derivative raises them.
constexpr int wide = max_power + 3;

// overlap.hpp's recurrence, with the ket's side wide enough for the shifted powers.
void overlap_1d_wide(double pa, double pb, double p, double s[wide][wide], int li, int lj) {
    // The recurrence fills row i from row i - 1 and, within a row, entry j from j - 1 and j - 2,
    // so column 0 of a row has to be set before the inner loop runs. The conditions on i and j
    // keep the indices from going below 0.
    const double half = 0.5 / p;
    // The table starts from 1 because sqrt(pi/p) and the exponential of the centre distance are
    // left out here; the caller multiplies them in once per primitive pair, through `pre`.
    s[0][0] = 1.0;
    for (int i = 0; i <= li; ++i) {
        if (i > 0) s[i][0] = pa * s[i - 1][0] + (i > 1 ? (i - 1) * half * s[i - 2][0] : 0.0);
        for (int j = 1; j <= lj; ++j)
            s[i][j] = pb * s[i][j - 1] + (i > 0 ? i * half * s[i - 1][j - 1] : 0.0) +
                      (j > 1 ? (j - 1) * half * s[i][j - 2] : 0.0);
    }
}

// <i| -1/2 d^2/dx^2 |j> over the 1D overlaps s of one axis, b the ket's exponent.
double kinetic_1d(const double s[wide][wide], int i, int j, double b) {
    // Reads column j + 2, so the table must have been filled two powers past the ket's. For two s
    // functions of equal exponent b on one centre, p = 2b and s[0][2] = 1/(4b), which gives b -
    // 2b^2/(4b) = b/2 per axis.
    double t = b * (2 * j + 1) * s[i][j] - 2.0 * b * b * s[i][j + 2];
    // For j = 0 and j = 1 the factor j(j - 1) is zero, and the guard also keeps the index j - 2
    // from going negative.
    if (j > 1) t -= 0.5 * j * (j - 1) * s[i][j - 2];
    return t;
}

// Calls take(shell_a, shell_b, block) for every pair of shells a >= b that has a primitive
// pair above the cut, block[u * functions_b + v] the kinetic integral of their functions u, v.
void for_each_shell_pair(
    const Basis& basis, const std::vector<Vec3>& centres,
    const std::function<void(const Shell&, const Shell&, const std::vector<double>&)>& take) {
    // Reused for every primitive pair without clearing: entries beyond the current powers are left
    // over from earlier pairs, and only powers up to sa.l and sb.l + 2, refilled each time, may be
    // read.
    double s1[3][wide][wide];
    std::vector<double> cart, block;
    // The integrals are symmetric, so each unordered pair of shells is visited once; the callers
    // mirror the block or count it twice.
    for (std::size_t i = 0; i < basis.shells.size(); ++i)
        for (std::size_t j = 0; j <= i; ++j) {
            const Shell& sa = basis.shells[i];
            const Shell& sb = basis.shells[j];
            const Vec3& A = centres[static_cast<std::size_t>(sa.centre)];
            const Vec3& B = centres[static_cast<std::size_t>(sb.centre)];
            const auto& ca = cartesian_order(sa.l);
            const auto& cb = cartesian_order(sb.l);
            cart.assign(ca.size() * cb.size(), 0.0);
            const double r2 = dot(A - B, A - B);
            bool any = false;
            for (std::size_t ka = 0; ka < sa.exponents.size(); ++ka)
                for (std::size_t kb = 0; kb < sb.exponents.size(); ++kb) {
                    const double a = sa.exponents[ka], b = sb.exponents[kb], p = a + b;
                    // Tested before any table is built, so a distant pair costs almost nothing.
                    // With a = b = 1 the exponent is r2/2, so the pair is dropped once r2 exceeds
                    // 80, about 8.9 bohr. Shells on one centre have r2 = 0 and are never dropped.
                    if (a * b / p * r2 > 40.0) continue;
                    any = true;
                    const double root = std::sqrt(std::numbers::pi / p);
                    // One sqrt(pi/p) for each axis, while the exponential of the full squared
                    // distance already covers all three. The contraction coefficients carry the
                    // normalisation, so no norm is applied here.
                    const double pre = std::exp(-a * b / p * r2) * root * root * root *
                                       sa.coefficients[ka] * sb.coefficients[kb];
                    for (std::size_t d = 0; d < 3; ++d) {
                        const double P = (a * A[d] + b * B[d]) / p;
                        // The ket's side goes to sb.l + 2, at most 7 for an h shell, which is the
                        // last index that `wide` = 8 allows.
                        overlap_1d_wide(P - A[d], P - B[d], p, s1[d], sa.l, sb.l + 2);
                    }
                    for (std::size_t x = 0; x < ca.size(); ++x)
                        for (std::size_t y = 0; y < cb.size(); ++y) {
                            const Powers& u = ca[x];
                            const Powers& v = cb[y];
                            const double sx = s1[0][u[0]][v[0]], sy = s1[1][u[1]][v[1]],
                                         sz = s1[2][u[2]][v[2]];
                            const double t = kinetic_1d(s1[0], u[0], v[0], b) * sy * sz +
                                             sx * kinetic_1d(s1[1], u[1], v[1], b) * sz +
                                             sx * sy * kinetic_1d(s1[2], u[2], v[2], b);
                            // Summed over all the primitive pairs first, so that the change from
                            // components to functions below is done once per pair of shells.
                            cart[x * cb.size() + y] += pre * t;
                        }
                }
            // A pair of shells with every primitive pair cut is not reported at all, so a caller
            // has to treat a block it never receives as zero.
            if (!any) continue;
            const auto& fa = basis.angular_of(sa).functions;
            const auto& fb = basis.angular_of(sb).functions;
            block.assign(fa.size() * fb.size(), 0.0);
            // Each function is a short list of terms over the components, so only the listed ones
            // are combined; a function without terms gets 0 and keeps its place in the block.
            for (std::size_t u = 0; u < fa.size(); ++u)
                for (std::size_t v = 0; v < fb.size(); ++v) {
                    double value = 0.0;
                    for (const Term& x : fa[u])
                        for (const Term& y : fb[v])
                            value += x.coefficient * y.coefficient *
                                     cart[static_cast<std::size_t>(x.component) * cb.size() +
                                          static_cast<std::size_t>(y.component)];
                    block[u * fb.size() + v] = value;
                }
            take(sa, sb, block);
        }
}

}  // namespace

std::vector<double> basis_kinetic(const Basis& basis, const std::vector<Vec3>& centres) {
    const std::size_t n = basis.functions;
    // The zeros matter: pairs of shells beyond the cut never reach the callback, and their
    // elements keep this value.
    std::vector<double> T(n * n, 0.0);
    for_each_shell_pair(basis, centres,
                        [&](const Shell& sa, const Shell& sb, const std::vector<double>& block) {
                            const std::size_t nb = basis.size_of(sb);
                            for (std::size_t u = 0; u < basis.size_of(sa); ++u)
                                for (std::size_t v = 0; v < nb; ++v) {
                                    const std::size_t r = sa.first_function + u;
                                    const std::size_t q = sb.first_function + v;
                                    // Only shells a >= b arrive, so each value is written on both
                                    // sides of the diagonal. For a shell paired with itself the
                                    // block holds (u, v) and (v, u), and the later one fills both
                                    // places.
                                    T[r * n + q] = T[q * n + r] = block[u * nb + v];
                                }
                        });
    return T;
}

double kinetic_energy(const Basis& basis, const std::vector<Vec3>& centres,
                      const std::vector<const double*>& orbitals,
                      const std::vector<double>& occupations) {
    const std::size_t norb = orbitals.size();
    // Function-major coefficients, plain and times the occupations: the density matrix's
    // element P_rq is the dot product of row r of one with row q of the other.
    std::vector<double> c(basis.functions * norb), nc(basis.functions * norb);
    // Coefficients of one function lie together over the orbitals, so the density element below
    // runs over contiguous memory. The occupation multiplies one factor only and no square root is
    // taken, which is why negative occupations work.
    for (std::size_t k = 0; k < norb; ++k)
        for (std::size_t f = 0; f < basis.functions; ++f) {
            c[f * norb + k] = orbitals[k][f];
            nc[f * norb + k] = occupations[k] * orbitals[k][f];
        }
    double sum = 0.0;
    for_each_shell_pair(basis, centres,
                        [&](const Shell& sa, const Shell& sb, const std::vector<double>& block) {
                            const std::size_t nb = basis.size_of(sb);
                            // Both references point into basis.shells, so equal addresses mean the
                            // same shell. Its block already holds both (u, v) and (v, u) and
                            // counts once; a block of two different shells also stands for its
                            // mirror image and counts twice.
                            const double twice = &sa == &sb ? 1.0 : 2.0;
                            for (std::size_t u = 0; u < basis.size_of(sa); ++u)
                                for (std::size_t v = 0; v < nb; ++v) {
                                    const double* cr = c.data() + (sa.first_function + u) * norb;
                                    const double* nq = nc.data() + (sb.first_function + v) * norb;
                                    double p = 0.0;
                                    for (std::size_t k = 0; k < norb; ++k) p += cr[k] * nq[k];
                                    sum += twice * p * block[u * nb + v];
                                }
                        });
    return sum;
}

}  // namespace wfn
