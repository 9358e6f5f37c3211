// Real solid harmonics as polynomials in x, y and z, and Cartesian component scalings.
#include "wavefunction/basis/solid_harmonics.hpp"

#include <cmath>
#include <cstdlib>

namespace wfn {

namespace {

// Builds the rows that express a shell's functions over its Cartesian components, as a diagonal
// scaling or as real solid harmonics summed term by term. Columns follow the caller's order, while
// spherical_m fixes the order of the harmonic rows.
double factorial(int n) {
    double r = 1.0;
    for (int k = 2; k <= n; ++k) r *= k;
    return r;
}

double binomial(int n, int k) {
    // Without this guard a negative argument would give a factorial of 1 and a wrong nonzero
    // result.
    if (k < 0 || k > n) return 0.0;
    return factorial(n) / (factorial(k) * factorial(n - k));
}

}  // namespace

int spherical_m(std::size_t k) {
    // Row 3 gives +2 and row 4 gives -2; the cast precedes the minus because k is unsigned.
    return k == 0 ? 0 : (k % 2 == 1 ? static_cast<int>(k + 1) / 2 : -static_cast<int>(k) / 2);
}

Transform cartesian_transform(const std::vector<Powers>& order, bool each_component) {
    Transform t(order.size(), std::vector<double>(order.size(), 0.0));
    for (std::size_t i = 0; i < order.size(); ++i)
        t[i][i] = each_component ? cartesian_component_norm(order[i]) : 1.0;
    return t;
}

Transform spherical_transform(int l, const std::vector<Powers>& order) {
    const auto index = [&](const Powers& p) {
        for (std::size_t i = 0; i < order.size(); ++i)
            if (order[i] == p) return i;
        return std::size_t{0};  // not reached: the order lists every power set of degree l
    };
    Transform rows;
    for (int k = 0; k <= 2 * l; ++k) {
        const int m = spherical_m(static_cast<std::size_t>(k));
        const int am = std::abs(m);
        std::vector<double> row(order.size(), 0.0);
        const double norm =
            std::sqrt(2.0 * factorial(l + am) * factorial(l - am) / (m == 0 ? 2.0 : 1.0)) /
            (std::pow(2.0, am) * factorial(l));
        const int w_first = m < 0 ? 1 : 0;  // w = 2v: even for cosine-like, odd for sine-like
        for (int t = 0; t <= (l - am) / 2; ++t)
            for (int u = 0; u <= t; ++u)
                for (int w = w_first; w <= am; w += 2) {
                    // Subtracting w_first makes both kinds start with a plus: for l = 2, m = -2
                    // the one term is +sqrt(3) xy.
                    const int sign = ((t + (w - w_first) / 2) % 2 == 0) ? 1 : -1;
                    const double c = sign * std::pow(0.25, t) * binomial(l, t) *
                                     binomial(l - t, am + t) * binomial(t, u) * binomial(am, w);
                    const Powers p = {2 * t + am - 2 * u - w, 2 * u + w, l - 2 * t - am};
                    // Different (t, u, w) can reach the same powers, so terms must add up: for l =
                    // 4, m = 2, both (1, 0, 2) and (1, 1, 0) give x^2 y^2 and cancel.
                    row[index(p)] += norm * c;
                }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace wfn
