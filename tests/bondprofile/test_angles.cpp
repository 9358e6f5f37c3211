// VECANG with its fold and SORTX with its order of equal keys.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/data.hpp"
#include "profile/angles.hpp"

using namespace bondprofile;

namespace {

// Checks an angle routine, in degrees, and an index sort that reports 1-based positions of
// ascending keys. Angles are looked at raw and through a helper that folds an obtuse angle to its
// supplement, so that a vector and its opposite count as one axis. The sort is held to exact
// orders for small inputs, and to an ordered permutation for larger ones with repeated keys, where
// the order of ties is left open.
double folded(const double* ref, const double* axis) {
    double angle = -1;
    VECANG(ref, axis, angle);
    // 120 becomes 60 and 180 becomes 0, while 90 is its own supplement.
    return angle > 90 ? 180 - angle : angle;
}

TEST(Vecang, AnglesAndTheFold) {
    const double c60 = 0.5, s60 = std::sqrt(3.0) / 2;
    struct Case {
        double a[3], b[3];
        double raw, fold;
    } cases[] = {
        {{1, 0, 0}, {2, 0, 0}, 0, 0},          // parallel
        {{1, 0, 0}, {-3, 0, 0}, 180, 0},       // antiparallel
        {{0, 1, 0}, {0, 0, 5}, 90, 90},        // perpendicular stays 90
        {{1, 0, 0}, {-c60, s60, 0}, 120, 60},  // 120 folds to 60
        {{0, 0, 0}, {1, 2, 3}, 0, 0},          // a zero vector
        {{1, 1, 0}, {0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        double angle = -1;
        VECANG(c.a, c.b, angle);
        EXPECT_NEAR(angle, c.raw, 1e-12);
        EXPECT_NEAR(folded(c.a, c.b), c.fold, 1e-12);
    }
}

TEST(Vecang, CosineAboveOneIsClamped) {
    // Nearly parallel vectors whose rounded cosine can exceed 1.
    const double a[3] = {0.1, 0.2, 0.3}, b[3] = {0.1 * 3, 0.2 * 3, 0.3 * 3};
    double angle = -1;
    VECANG(a, b, angle);
    EXPECT_FALSE(std::isnan(angle));
    // The tolerance is wider here because arccos is steep near 1: a cosine low by 1.1e-16 already
    // gives about 8.5e-7 degrees.
    EXPECT_NEAR(angle, 0.0, 1e-6);
}

TEST(Vecang, ScalingTheReferenceLeavesTheFoldedAngle) {
    const double axis[3] = {0.3, -0.5, 0.81};
    const double ref[3] = {1.2, 0.4, -0.7};
    const double base = folded(ref, axis);
    // A negative factor turns the raw angle into 180 minus itself, which the fold undoes; 1e-9
    // also shows that a short vector is not taken for a zero one.
    for (double factor : {-1e6, -2.5, -1.0, 1e-9, 3.0, 1e8}) {
        const double scaled[3] = {ref[0] * factor, ref[1] * factor, ref[2] * factor};
        EXPECT_NEAR(folded(scaled, axis), base, 1e-9) << factor;
    }
}

struct SortCase {
    std::vector<float> keys;
    std::vector<int> order;
};

// The order of ties is not stable and is pinned here: with zeros at 1 and 6 the first case puts 6
// before 1. Another sort could be correct and still fail.
TEST(Sortx, OrderingExamples) {
    const SortCase cases[] = {
        {{0.0f, -0.1f, -0.2f, -0.3f, -0.4f, 0.0f, 0.1f, 0.2f, 0.3f, 0.4f},
         {5, 4, 3, 2, 6, 1, 7, 8, 9, 10}},
        {{0.0f, -0.1f, -0.2f, -0.3f, -0.4f, -0.5f, -0.6f, -0.7f, 0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f,
          0.6f, 0.7f},
         {8, 7, 6, 5, 4, 3, 2, 9, 1, 10, 11, 12, 13, 14, 15, 16}},
        {std::vector<float>(12, 1.0f), {1, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 12}},
        {std::vector<float>(9, 1.0f), {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {{3.5f}, {1}},
        // Starting points at -0.0 (back) and 0.0 (forward) compare equal.
        {{-0.0f, -0.1f, 0.0f, 0.1f}, {2, 1, 3, 4}},
    };
    for (const SortCase& c : cases) {
        std::vector<int> order(c.keys.size(), -1);
        SORTX(static_cast<int>(c.keys.size()), c.keys.data(), order.data());
        EXPECT_EQ(order, c.order);
    }
}

TEST(Sortx, LargeInputsComeOutSortedAsAPermutation) {
    // Sizes around the partition limits, with many repeated keys.
    for (int n : {10, 11, 31, 100, 1000, 100000}) {
        std::vector<float> keys(n);
        unsigned state = 12345u + n;
        for (float& k : keys) {
            state = state * 1103515245u + 12345u;
            k = static_cast<float>((state >> 16) % 97) - 48.0f;
        }
        std::vector<int> order(n);
        SORTX(n, keys.data(), order.data());
        std::vector<bool> seen(n + 1, false);
        for (int i = 0; i < n; ++i) {
            // The range checks must stop the test, since order[i] goes on to index seen and keys.
            ASSERT_GE(order[i], 1);
            ASSERT_LE(order[i], n);
            ASSERT_FALSE(seen[order[i]]);
            seen[order[i]] = true;
            if (i > 0) {
                ASSERT_LE(keys[order[i - 1] - 1], keys[order[i] - 1]);
            }
        }
    }
}

TEST(Sortx, AlreadySortedAndReversedInputsStayShallow) {
    // Ordered and reverse-ordered runs are the cases a naive pivot would
    // degrade on; the stack of 31 ranges must hold.
    for (bool reversed : {false, true}) {
        const int n = 1 << 20;
        std::vector<float> keys(n);
        // Whole numbers up to 2^20 are exact in float, so no keys tie and one order is right.
        for (int i = 0; i < n; ++i) keys[i] = static_cast<float>(reversed ? n - i : i);
        std::vector<int> order(n);
        SORTX(n, keys.data(), order.data());
        for (int i = 0; i < n; ++i) ASSERT_EQ(order[i], reversed ? n - i : i + 1);
    }
}

}  // namespace
