// Solid harmonics and normalisation factors of Cartesian Gaussian shells.
#include "basis.hpp"

#include <cmath>
#include <cstdlib>

#include "model.hpp"

namespace wfn {

namespace {

constexpr double pi = 3.14159265358979323846;

double factorial(int n) {
    double r = 1.0;
    for (int k = 2; k <= n; ++k) r *= k;
    return r;
}

double binomial(int n, int k) {
    if (k < 0 || k > n) return 0.0;
    return factorial(n) / (factorial(k) * factorial(n - k));
}

}  // namespace

std::size_t cartesian_count(int l) { return static_cast<std::size_t>((l + 1) * (l + 2) / 2); }

double double_factorial(int n) {
    double r = 1.0;
    for (int k = n; k > 1; k -= 2) r *= k;
    return r;
}

const std::vector<Powers>& molden_cartesian_order(int l) {
    static const std::vector<Powers> order[max_power + 1] = {
        {{0, 0, 0}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}},
        {{3, 0, 0},
         {0, 3, 0},
         {0, 0, 3},
         {1, 2, 0},
         {2, 1, 0},
         {2, 0, 1},
         {1, 0, 2},
         {0, 1, 2},
         {0, 2, 1},
         {1, 1, 1}},
        {{4, 0, 0},
         {0, 4, 0},
         {0, 0, 4},
         {3, 1, 0},
         {3, 0, 1},
         {1, 3, 0},
         {0, 3, 1},
         {1, 0, 3},
         {0, 1, 3},
         {2, 2, 0},
         {2, 0, 2},
         {0, 2, 2},
         {2, 1, 1},
         {1, 2, 1},
         {1, 1, 2}},
        {{5, 0, 0}, {0, 5, 0}, {0, 0, 5}, {4, 1, 0}, {4, 0, 1}, {1, 4, 0}, {0, 4, 1},
         {1, 0, 4}, {0, 1, 4}, {3, 2, 0}, {3, 0, 2}, {2, 3, 0}, {0, 3, 2}, {2, 0, 3},
         {0, 2, 3}, {3, 1, 1}, {1, 3, 1}, {1, 1, 3}, {2, 2, 1}, {2, 1, 2}, {1, 2, 2}},
    };
    return order[l];
}

double contraction_self_overlap(const double* c, const double* a, std::size_t m, int l) {
    double self = 0.0;
    for (std::size_t i = 0; i < m; ++i)
        for (std::size_t j = 0; j < m; ++j)
            self += c[i] * c[j] * std::pow(2.0 * std::sqrt(a[i] * a[j]) / (a[i] + a[j]), l + 1.5);
    return self;
}

Transform cartesian_transform(const std::vector<Powers>& order, bool each_component) {
    Transform t(order.size(), std::vector<double>(order.size(), 0.0));
    for (std::size_t i = 0; i < order.size(); ++i)
        t[i][i] = each_component ? cartesian_component_norm(order[i]) : 1.0;
    return t;
}

void shell_amplitudes(const Transform& t, const double* c, std::vector<double>& amp) {
    amp.assign(t.empty() ? 0 : t.front().size(), 0.0);
    for (std::size_t f = 0; f < t.size(); ++f) {
        const double cf = c[f];
        if (cf == 0.0) continue;
        for (std::size_t k = 0; k < amp.size(); ++k) amp[k] += cf * t[f][k];
    }
}

Transform spherical_transform(int l, const std::vector<Powers>& order) {
    const auto index = [&](const Powers& p) {
        for (std::size_t i = 0; i < order.size(); ++i)
            if (order[i] == p) return i;
        return std::size_t{0};  // not reached: the order lists every power set of degree l
    };
    Transform rows;
    for (int k = 0; k <= 2 * l; ++k) {
        const int m = k == 0 ? 0 : (k % 2 == 1 ? (k + 1) / 2 : -k / 2);
        const int am = std::abs(m);
        std::vector<double> row(order.size(), 0.0);
        const double norm =
            std::sqrt(2.0 * factorial(l + am) * factorial(l - am) / (m == 0 ? 2.0 : 1.0)) /
            (std::pow(2.0, am) * factorial(l));
        const int w_first = m < 0 ? 1 : 0;  // w = 2v: even for cosine-like, odd for sine-like
        for (int t = 0; t <= (l - am) / 2; ++t)
            for (int u = 0; u <= t; ++u)
                for (int w = w_first; w <= am; w += 2) {
                    const int sign = ((t + (w - w_first) / 2) % 2 == 0) ? 1 : -1;
                    const double c = sign * std::pow(0.25, t) * binomial(l, t) *
                                     binomial(l - t, am + t) * binomial(t, u) * binomial(am, w);
                    const Powers p = {2 * t + am - 2 * u - w, 2 * u + w, l - 2 * t - am};
                    row[index(p)] += norm * c;
                }
        rows.push_back(std::move(row));
    }
    return rows;
}

double cartesian_component_norm(const Powers& p) {
    const int l = p[0] + p[1] + p[2];
    return std::sqrt(double_factorial(2 * l - 1) /
                     (double_factorial(2 * p[0] - 1) * double_factorial(2 * p[1] - 1) *
                      double_factorial(2 * p[2] - 1)));
}

double axial_norm(double a, int l) {
    return std::pow(2.0 * a / pi, 0.75) * std::pow(4.0 * a, 0.5 * l) /
           std::sqrt(double_factorial(2 * l - 1));
}

}  // namespace wfn
