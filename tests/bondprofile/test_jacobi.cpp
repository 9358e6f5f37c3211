// JACOBI against closed forms and the documented orderings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "profile/jacobi.hpp"

using namespace bondprofile;

namespace {

struct Decomposition {
    double values[3];
    double vectors[3][3];  // column j: eigenvector j
};

Decomposition decompose(double a[3][3]) {
    Decomposition out{};
    EXPECT_TRUE(jacobi_converges(&a[0][0], 3, 3, out.values, &out.vectors[0][0]));
    return out;
}

// Diagonal input: no rotation; the eigenvalues sorted ascending and the
// identity's columns permuted by the selection sort's exchanges (equal
// entries do not keep their order), and the zero matrix left as it is.
TEST(Jacobi, DiagonalInputsPermuteTheIdentity) {
    struct Case {
        double diagonal[3];
        double values[3];
        double vectors[3][3];  // column j: eigenvector j
    } cases[] = {
        {{3, 1, 2}, {1, 2, 3}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
        {{2, 2, 1}, {1, 2, 2}, {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}},
        {{0, 0, 0}, {0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {{-2, -1, 4}, {-2, -1, 4}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    };
    for (const Case& c : cases) {
        double a[3][3] = {{c.diagonal[0], 0, 0}, {0, c.diagonal[1], 0}, {0, 0, c.diagonal[2]}};
        const Decomposition d = decompose(a);
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(d.values[j], c.values[j]);
            for (int r = 0; r < 3; ++r) EXPECT_EQ(d.vectors[r][j], c.vectors[r][j]) << r << j;
        }
    }
}

TEST(Jacobi, OrderOneReturnsTheEntry) {
    double a = -4.5, value = 0, vector = 0;
    ASSERT_TRUE(jacobi_converges(&a, 1, 1, &value, &vector));
    EXPECT_EQ(value, -4.5);
    EXPECT_EQ(vector, 1.0);
}

// Full symmetric matrices with known spectra: the eigenvalues from the
// closed form, and each column checked as A v = lambda v with |v| = 1.
struct Known {
    double a[3][3];
    double values[3];
};

TEST(Jacobi, FullMatricesAgainstClosedForms) {
    const double s2 = std::sqrt(2.0);
    const Known cases[] = {
        // Tridiagonal 2,-1: eigenvalues 2 - sqrt2, 2, 2 + sqrt2.
        {{{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}}, {2 - s2, 2, 2 + s2}},
        // All ones: 0, 0, 3.
        {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {0, 0, 3}},
        // A rotated diag(-2, -1, 4), as a density Hessian at a bcp.
        {{{-1.5, 0.5, 0}, {0.5, -1.5, 0}, {0, 0, 4}}, {-2, -1, 4}},
        // 4 on the diagonal, 1 off it: 3, 3, 6.
        {{{4, 1, 1}, {1, 4, 1}, {1, 1, 4}}, {3, 3, 6}},
    };
    for (const Known& k : cases) {
        double a[3][3];
        std::copy(&k.a[0][0], &k.a[0][0] + 9, &a[0][0]);
        const Decomposition d = decompose(a);
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(d.values[j], k.values[j], 1e-12);
            double norm = 0;
            for (int r = 0; r < 3; ++r) {
                double av = 0;
                for (int c = 0; c < 3; ++c) av += k.a[r][c] * d.vectors[c][j];
                EXPECT_NEAR(av, d.values[j] * d.vectors[r][j], 1e-12);
                norm += d.vectors[r][j] * d.vectors[r][j];
            }
            EXPECT_NEAR(norm, 1.0, 1e-14);
        }
        // The diagonal and the lower triangle are left as they were; the
        // strict upper triangle is driven to zero.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                if (c <= r) {
                    EXPECT_EQ(a[r][c], k.a[r][c]);
                } else {
                    EXPECT_NEAR(a[r][c], 0.0, 1e-12);
                }
            }
    }
}

TEST(Jacobi, ReadsOnlyTheUpperTriangle) {
    double upper[3][3] = {{1, 2, 3}, {2, 4, 5}, {3, 5, 6}};
    double mixed[3][3] = {{1, 2, 3}, {-9, 4, 5}, {7, 8, 6}};
    const Decomposition a = decompose(upper);
    const Decomposition b = decompose(mixed);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(a.values[j], b.values[j]);
        for (int r = 0; r < 3; ++r) EXPECT_EQ(a.vectors[r][j], b.vectors[r][j]);
    }
    // The characteristic polynomial: sum 11, product det = -1.
    EXPECT_NEAR(a.values[0] + a.values[1] + a.values[2], 11.0, 1e-12);
    EXPECT_NEAR(a.values[0] * a.values[1] * a.values[2], -1.0, 1e-12);
}

TEST(Jacobi, NonFiniteInputFailsInsteadOfLooping) {
    double a[3][3] = {{1, NAN, 0}, {0, 1, 0}, {0, 0, 1}};
    double values[3], vectors[3][3];
    EXPECT_FALSE(jacobi_converges(&a[0][0], 3, 3, values, &vectors[0][0]));
}

TEST(Jacobi, LargerOrdersUseTheStorageDimension) {
    // Order 4 inside storage of row dimension 5: the 1-2-1 Laplacian, whose
    // eigenvalues are 2 - 2 cos(k pi / 5).
    double a[5 * 5] = {};
    for (int i = 0; i < 4; ++i) {
        a[i * 5 + i] = 2;
        if (i + 1 < 4) a[i * 5 + i + 1] = a[(i + 1) * 5 + i] = -1;
    }
    double values[5], vectors[5 * 5];
    ASSERT_TRUE(jacobi_converges(a, 4, 5, values, vectors));
    const double pi = 4 * std::atan(1.0);
    for (int k = 1; k <= 4; ++k) EXPECT_NEAR(values[k - 1], 2 - 2 * std::cos(k * pi / 5), 1e-12);
}

}  // namespace
