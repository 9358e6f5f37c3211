// The twist profile against closed forms: an axis turning at a known rate about a straight
// path (past 90 degrees, with the eigenvector's sign flipping at random, across a stretch
// where the axis is undefined), and a fixed axis along a bent path, which has no twist.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/data.hpp"
#include "profile/angles.hpp"
#include "profile/twist.hpp"

using namespace bondprofile;

namespace {

constexpr double pi = 3.14159265358979323846;

// A path of n points at distances -n/2 .. n/2 times step; position, axis and ellipticity
// of each point from the functions given.
template <typename Place, typename Axis, typename Ellipticity>
Data path(int n, double step, Place place, Axis axis, Ellipticity ellipticity) {
    Data d;
    EXPECT_TRUE(d.allocate(static_cast<std::size_t>(n), 1));
    d.NPOINT = n;
    for (int p = 1; p <= n; ++p) {
        // Stored out of order: the profile must follow PTORDER, not the point numbers.
        const int k = (p * 13) % n;  // 13 is prime to every n here: a permutation
        const double s = (k - n / 2) * step;
        d.ptdist(p) = static_cast<float>(s);
        const std::array<double, 3> x = place(s), e = axis(s);
        for (int c = 1; c <= 3; ++c) {
            d.ptxyz(c, p) = x[c - 1];
            d.eigvec(2, c, p) = e[c - 1];
        }
        d.ellip(p) = ellipticity(s);
    }
    order_points(d);
    return d;
}

TEST(Twist, AxisTurningAboutAStraightPath) {
    // 150 degrees per Angstrom along +z; the axis is only an axis, so its sign flips at
    // random, and it is undefined for 0.21 < s < 0.29.
    const double rate = 150.0;
    unsigned state = 12345;
    auto flip = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 1 ? -1.0 : 1.0;
    };
    const Data d = path(
        101, 0.02,
        [](double s) {
            return std::array<double, 3>{0.0, 0.0, 2.0 * s};
        },
        [&](double s) {
            const double a = rate * s * pi / 180.0, sign = flip();
            return std::array<double, 3>{sign * std::cos(a), sign * std::sin(a), 0.0};
        },
        [](double s) { return s > 0.21 && s < 0.29 ? 0.01 : 0.3; });
    const std::vector<double> twist = twist_profile(d);
    ASSERT_EQ(twist.size(), 101u);
    int defined = 0;
    for (int p = 1; p <= d.NPOINT; ++p) {
        const double s = d.ptdist(p);
        SCOPED_TRACE(s);
        if (s > 0.21 && s < 0.29) {
            EXPECT_TRUE(std::isnan(twist[p - 1]));
        } else {
            ++defined;
            EXPECT_NEAR(twist[p - 1], rate * s, 1e-4);  // s in single precision; +-150 at the ends
        }
    }
    EXPECT_EQ(defined, 97);
}

TEST(Twist, FixedAxisAlongABentPathHasNoTwist) {
    // A quarter circle in the xz plane; the axis stays along y, normal to the bend.
    const Data d = path(
        41, 0.025,
        [](double s) {
            return std::array<double, 3>{std::cos(s * 1.5), 0.0, std::sin(s * 1.5)};
        },
        [](double) {
            return std::array<double, 3>{0.0, -1.0, 0.0};
        },
        [](double) { return 0.4; });
    for (const double t : twist_profile(d)) EXPECT_NEAR(t, 0.0, 1e-9);
}

TEST(Twist, UndefinedAxisAtTheBcpLeavesNoTwist) {
    const Data d = path(
        21, 0.05,
        [](double s) {
            return std::array<double, 3>{0.0, 0.0, s};
        },
        [](double) {
            return std::array<double, 3>{1.0, 0.0, 0.0};
        },
        [](double s) { return std::fabs(s) < 0.1 ? 0.019 : 0.5; });
    for (const double t : twist_profile(d)) EXPECT_TRUE(std::isnan(t));
}

}  // namespace
