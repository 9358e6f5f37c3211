// Natural orbitals of a density matrix built in the test from orbitals of known occupation:
// P = sum_k n_k c_k c_k^T with the c_k orthonormal under a non-diagonal overlap S (made so by
// Gram-Schmidt under S here, not by the code under test). Their natural orbitals must give back
// the occupations, largest first, and orbitals that are S-orthonormal and rebuild P; a basis
// with a function repeated (S singular, as a writer's linear dependences leave it) must give the
// same through the route over the independent functions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "wavefunction/density/natural_orbitals.hpp"

namespace {

using Matrix = std::vector<double>;  // n x n, row-major

double s_dot(const Matrix& S, std::size_t n, const std::vector<double>& a,
             const std::vector<double>& b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) sum += a[i] * S[i * n + j] * b[j];
    return sum;
}

// The overlap of Gaussians-like functions: S_ij = exp(-d (i - j)^2), positive definite; with
// `repeat`, the last function is a copy of the first.
Matrix overlap(std::size_t n, bool repeat) {
    Matrix S(n * n);
    const auto place = [&](std::size_t i) { return repeat && i == n - 1 ? 0.0 : double(i); };
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            S[i * n + j] = std::exp(-0.7 * (place(i) - place(j)) * (place(i) - place(j)));
    return S;
}

struct Case {
    std::size_t n;
    bool repeat;
    std::vector<double> occupations;  // of the orbitals P is built from, largest first
};

void check_case(const Case& c) {
    const std::size_t n = c.n;
    const Matrix S = overlap(n, c.repeat);
    // S-orthonormal orbitals from the unit vectors, by Gram-Schmidt under S; with a repeated
    // function only the n - 1 independent directions are taken.
    std::vector<std::vector<double>> orbitals;
    for (std::size_t k = 0; k < n && orbitals.size() < c.occupations.size(); ++k) {
        std::vector<double> v(n, 0.0);
        v[k] = 1.0;
        v[(k + 1) % n] += 0.3;
        for (const auto& u : orbitals) {
            const double p = s_dot(S, n, u, v);
            for (std::size_t i = 0; i < n; ++i) v[i] -= p * u[i];
        }
        const double norm = std::sqrt(s_dot(S, n, v, v));
        if (norm < 1e-6) continue;
        for (double& x : v) x /= norm;
        orbitals.push_back(v);
    }
    ASSERT_EQ(orbitals.size(), c.occupations.size());
    std::vector<double> triangle;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j <= i; ++j) {
            double p = 0.0;
            for (std::size_t k = 0; k < orbitals.size(); ++k)
                p += c.occupations[k] * orbitals[k][i] * orbitals[k][j];
            triangle.push_back(p);
        }

    const wfn::OrbitalSet set = wfn::natural_orbitals(triangle, S);
    ASSERT_EQ(set.occupations.size(), c.occupations.size());
    ASSERT_EQ(set.coefficients.size(), c.occupations.size() * n);
    for (std::size_t k = 0; k < c.occupations.size(); ++k) {
        EXPECT_NEAR(set.occupations[k], c.occupations[k], 1e-10) << "orbital " << k;
        EXPECT_EQ(set.spins[k], wfn::Spin::both);
    }
    std::vector<std::vector<double>> natural;
    for (std::size_t k = 0; k < set.occupations.size(); ++k)
        natural.emplace_back(set.coefficients.begin() + static_cast<std::ptrdiff_t>(k * n),
                             set.coefficients.begin() + static_cast<std::ptrdiff_t>((k + 1) * n));
    for (std::size_t k = 0; k < natural.size(); ++k)
        for (std::size_t l = 0; l < natural.size(); ++l)
            EXPECT_NEAR(s_dot(S, n, natural[k], natural[l]), k == l ? 1.0 : 0.0, 1e-9)
                << k << ", " << l;
    // P itself, sum_k n_k c_k c_k^T again (with a repeated function the coefficients of an
    // orbital are not unique, and P is not either: only the above is asked there).
    if (c.repeat) return;
    std::size_t t = 0;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j <= i; ++j, ++t) {
            double p = 0.0;
            for (std::size_t k = 0; k < natural.size(); ++k)
                p += set.occupations[k] * natural[k][i] * natural[k][j];
            EXPECT_NEAR(p, triangle[t], 1e-9) << i << ", " << j;
        }
}

// Distinct occupations (so that each natural orbital is defined), some fractional as
// correlated densities have them.
TEST(NaturalOrbitals, GiveBackTheOccupationsAndTheMatrix) {
    const Case cases[] = {{2, false, {1.9, 0.1}},
                          {4, false, {1.98, 1.5, 0.4, 0.02}},
                          {5, false, {2.0, 1.0, 0.5}},
                          {5, true, {1.95, 1.2, 0.05}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.n << " functions" << (c.repeat ? ", one repeated" : ""));
        check_case(c);
    }
}

TEST(NaturalOrbitals, LeaveOutWhatHoldsNothing) {
    const Matrix S = overlap(3, false);
    // P of one orbital c = e_1 / sqrt(S_11) with occupation 2 plus one of 1e-12.
    std::vector<double> triangle(6, 0.0);
    triangle[0] = 2.0 / S[0];
    const wfn::OrbitalSet set = wfn::natural_orbitals(triangle, S);
    ASSERT_EQ(set.occupations.size(), 1u);
    EXPECT_NEAR(set.occupations[0], 2.0, 1e-12);
}

}  // namespace
