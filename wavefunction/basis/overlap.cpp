// Overlaps over pairs of Gaussian groups (one centre, one exponent), each pair's three 1D
// tables shared by all its component pairs.
#include "wavefunction/basis/overlap.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <tuple>
#include <utility>

namespace wfn {

namespace {

// Powers run from 0 to max_power inclusive, hence one more entry than the highest power.
constexpr int table = max_power + 1;

// Cartesian Gaussians x^i y^j z^k exp(-exponent r^2) about one centre with one exponent; each
// member is a row of an amplitude matrix, with its powers.
struct GaussianGroup {
    Vec3 centre;
    double exponent;
    // First the row in the amplitude matrix, then the powers of that primitive.
    std::vector<std::pair<std::size_t, Powers>> members;
    // Must be at least the degree of every member: the 1D tables are filled only up to it, and the
    // entries beyond are not initialised.
    int max_l = 0;
};

// S a once, then a^T (S a), for amplitudes amp[row * n + k].
std::vector<double> amplitude_overlaps(const std::vector<GaussianGroup>& groups,
                                       const std::vector<double>& amp, std::size_t rows,
                                       std::size_t n) {
    // No functions: the empty matrix, without a look at amplitudes that are not there.
    if (n == 0) return {};
    // A group whose amplitudes are zero in all orbitals adds nothing to either product, so it is
    // left out before the pair loop. The scan of a group ends at its first nonzero amplitude.
    std::vector<char> used(groups.size(), 0);
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (const auto& member : groups[g].members)
            for (std::size_t k = 0; k < n && !used[g]; ++k)
                if (amp[member.first * n + k] != 0.0) used[g] = 1;
    std::vector<double> t(rows * n, 0.0);  // S amp
    double s1[3][table][table];
    for (std::size_t ga = 0; ga < groups.size(); ++ga) {
        if (!used[ga]) continue;
        // Each pair of groups is visited once; the symmetric half of S is added further down by
        // the second update.
        for (std::size_t gb = ga; gb < groups.size(); ++gb) {
            if (!used[gb]) continue;
            const GaussianGroup& A = groups[ga];
            const GaussianGroup& B = groups[gb];
            const double a = A.exponent, b = B.exponent, p = a + b;
            const double mu_r2 = a * b / p * dot(A.centre - B.centre, A.centre - B.centre);
            // Tested before the square root, exponential and recurrences, so distant pairs cost
            // little. With both exponents 1, a distance of 8 gives 0.5 * 64 = 32 and is kept,
            // while 9 gives 40.5 and is dropped.
            if (mu_r2 > 40.0) continue;
            // (pi/p)^1.5 without pow: once a pair
            const double root = std::sqrt(std::numbers::pi / p);
            const double pre = std::exp(-mu_r2) * root * root * root;
            for (std::size_t d = 0; d < 3; ++d) {
                const double centre = (a * A.centre[d] + b * B.centre[d]) / p;
                overlap_1d(centre - A.centre[d], centre - B.centre[d], p, s1[d], A.max_l, B.max_l);
            }
            for (std::size_t x = 0; x < A.members.size(); ++x)
                for (std::size_t y = ga == gb ? x : 0; y < B.members.size(); ++y) {
                    const std::size_t i = A.members[x].first, j = B.members[y].first;
                    const Powers& u = A.members[x].second;
                    const Powers& v = B.members[y].second;
                    const double s =
                        pre * s1[0][u[0]][v[0]] * s1[1][u[1]][v[1]] * s1[2][u[2]][v[2]];
                    double* ti = t.data() + i * n;
                    const double* cj = amp.data() + j * n;
                    for (std::size_t k = 0; k < n; ++k) ti[k] += s * cj[k];
                    // A row paired with itself has a single element in S; mirroring it would
                    // double the diagonal.
                    if (i != j) {
                        double* tj = t.data() + j * n;
                        const double* ci = amp.data() + i * n;
                        for (std::size_t k = 0; k < n; ++k) tj[k] += s * ci[k];
                    }
                }
        }
    }
    // Second half of the product: m[k][l] sums amp[r][k] * t[r][l] over the rows. t must be
    // complete by now, since each row of it collects contributions from many group pairs.
    std::vector<double> m(n * n, 0.0);
    for (std::size_t r = 0; r < rows; ++r) {
        const double* cr = amp.data() + r * n;
        const double* tr = t.data() + r * n;
        for (std::size_t k = 0; k < n; ++k) {
            if (cr[k] == 0.0) continue;
            for (std::size_t l = 0; l < n; ++l) m[k * n + l] += cr[k] * tr[l];
        }
    }
    return m;
}

}  // namespace

// Fills row by row: s[i][0] comes from the two rows above, then the rest of the row from its left
// neighbours and the row above, so the loops cannot be swapped without changing the recurrence.
// Entries beyond li and lj are left untouched. With pa = pb = 0 and p = 2, half is 0.25, so
// s[1][1] = s[2][0] = 0.25 and s[2][2] = 2 * 0.25 * 0.25 + 0.25 * 0.25 = 0.1875.
void overlap_1d(double pa, double pb, double p, double s[max_power + 1][max_power + 1], int li,
                int lj) {
    const double half = 0.5 / p;
    s[0][0] = 1.0;
    for (int i = 0; i <= li; ++i) {
        if (i > 0) s[i][0] = pa * s[i - 1][0] + (i > 1 ? (i - 1) * half * s[i - 2][0] : 0.0);
        for (int j = 1; j <= lj; ++j)
            s[i][j] = pb * s[i][j - 1] + (i > 0 ? i * half * s[i - 1][j - 1] : 0.0) +
                      (j > 1 ? (j - 1) * half * s[i][j - 2] : 0.0);
    }
}

// Works in two stages: the shells are expanded into amplitudes over distinct primitives, and those
// are then contracted with the primitive overlaps by amplitude_overlaps.
std::vector<double> orbital_overlaps(const Basis& basis, const std::vector<Vec3>& centres,
                                     const std::vector<const double*>& orbitals) {
    const std::size_t n = orbitals.size();
    std::vector<GaussianGroup> groups;
    // The exponent is compared exactly, so primitives merge only when their values are identical
    // as doubles.
    std::map<std::pair<int, double>, std::size_t> group_of;
    std::map<std::tuple<std::size_t, int, int, int>, std::size_t> row_of;
    std::vector<double> amp;
    // Finds or creates the row of a primitive. A new one joins its group and extends amp by n
    // zeros, which keeps amp at row_of.size() * n numbers. Groups are referred to by index because
    // the vector may move as it grows.
    const auto row = [&](int centre, double exponent, const Powers& p) {
        auto g = group_of.find({centre, exponent});
        if (g == group_of.end()) {
            g = group_of.emplace(std::make_pair(centre, exponent), groups.size()).first;
            groups.push_back(
                GaussianGroup{centres[static_cast<std::size_t>(centre)], exponent, {}, 0});
        }
        const auto key = std::make_tuple(g->second, p[0], p[1], p[2]);
        auto r = row_of.find(key);
        if (r == row_of.end()) {
            r = row_of.emplace(key, row_of.size()).first;
            GaussianGroup& group = groups[g->second];
            group.members.emplace_back(r->second, p);
            group.max_l = std::max(group.max_l, p[0] + p[1] + p[2]);
            amp.resize(amp.size() + n, 0.0);
        }
        return r->second;
    };
    for (const Shell& s : basis.shells) {
        const auto& order = cartesian_order(s.l);
        const auto& functions = basis.angular_of(s).functions;
        for (std::size_t i = 0; i < s.exponents.size(); ++i) {
            if (s.coefficients[i] == 0.0) continue;
            for (std::size_t f = 0; f < functions.size(); ++f)
                for (const Term& t : functions[f]) {
                    const std::size_t r =
                        row(s.centre, s.exponents[i], order[static_cast<std::size_t>(t.component)]);
                    const double factor = s.coefficients[i] * t.coefficient;
                    // Adds rather than assigns, because several shells, and several functions of
                    // one shell, can share a primitive row.
                    for (std::size_t k = 0; k < n; ++k)
                        amp[r * n + k] += factor * orbitals[k][s.first_function + f];
                }
        }
    }
    return amplitude_overlaps(groups, amp, row_of.size(), n);
}

// Here the primitives are taken shell by shell without merging. Each shell pair first sums its
// contracted Cartesian block in cart, then turns it into the shells' own functions through their
// angular terms.
std::vector<double> basis_overlap(const Basis& basis, const std::vector<Vec3>& centres) {
    const std::size_t n = basis.functions;
    std::vector<double> S(n * n, 0.0);
    double s1[3][table][table];
    std::vector<double> cart;
    for (std::size_t i = 0; i < basis.shells.size(); ++i)
        for (std::size_t j = 0; j <= i; ++j) {
            const Shell& sa = basis.shells[i];
            const Shell& sb = basis.shells[j];
            const Vec3& A = centres[static_cast<std::size_t>(sa.centre)];
            const Vec3& B = centres[static_cast<std::size_t>(sb.centre)];
            const auto& ca = cartesian_order(sa.l);
            const auto& cb = cartesian_order(sb.l);
            // The buffer is reused between shell pairs and has to start from zero each time, as
            // the primitive loops add to it.
            cart.assign(ca.size() * cb.size(), 0.0);
            const double r2 = dot(A - B, A - B);
            bool any = false;
            for (std::size_t ka = 0; ka < sa.exponents.size(); ++ka)
                for (std::size_t kb = 0; kb < sb.exponents.size(); ++kb) {
                    const double a = sa.exponents[ka], c = sb.exponents[kb], p = a + c;
                    if (a * c / p * r2 > 40.0) continue;
                    any = true;
                    // Coefficients enter here, once per primitive pair, so cart already holds
                    // contracted values and the angular step runs only once per shell pair.
                    const double pre = std::exp(-a * c / p * r2) *
                                       std::pow(std::numbers::pi / p, 1.5) * sa.coefficients[ka] *
                                       sb.coefficients[kb];
                    for (std::size_t d = 0; d < 3; ++d) {
                        const double P = (a * A[d] + c * B[d]) / p;
                        overlap_1d(P - A[d], P - B[d], p, s1[d], sa.l, sb.l);
                    }
                    for (std::size_t x = 0; x < ca.size(); ++x)
                        for (std::size_t y = 0; y < cb.size(); ++y)
                            cart[x * cb.size() + y] += pre * s1[0][ca[x][0]][cb[y][0]] *
                                                       s1[1][ca[x][1]][cb[y][1]] *
                                                       s1[2][ca[x][2]][cb[y][2]];
                }
            // When every primitive pair was screened out, the block keeps the zeros S was created
            // with.
            if (!any) continue;
            const auto& fa = basis.angular_of(sa).functions;
            const auto& fb = basis.angular_of(sb).functions;
            for (std::size_t u = 0; u < fa.size(); ++u)
                for (std::size_t v = 0; v < fb.size(); ++v) {
                    double value = 0.0;
                    for (const Term& x : fa[u])
                        for (const Term& y : fb[v])
                            value += x.coefficient * y.coefficient *
                                     cart[static_cast<std::size_t>(x.component) * cb.size() +
                                          static_cast<std::size_t>(y.component)];
                    const std::size_t r = sa.first_function + u, q = sb.first_function + v;
                    // Only shells with j <= i are visited, so both triangles are written together.
                    // In a diagonal block each off-diagonal element is reached twice, with the
                    // same value up to rounding.
                    S[r * n + q] = S[q * n + r] = value;
                }
        }
    return S;
}

}  // namespace wfn
