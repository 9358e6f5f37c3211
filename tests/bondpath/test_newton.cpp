// The one Newton search against a field whose critical points are known in closed form:
// rho = g(x) + g(y) + g(z) with g(t) = t^3/3 - t has a critical point at every corner
// (+-1, +-1, +-1), with curvature 2t along each axis, so a corner's kind is its count of +1
// coordinates. Both step policies must reach each corner and name its kind; the limits
// (reach, step cap, step count) and a flat direction must end the search as each says.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bondpath/topology/newton.hpp"

namespace {

using bondpath::CriticalKind;
using bondpath::NewtonLimits;
using bondpath::NewtonStep;
using wfn::DensityPoint;
using wfn::Vec3;
using wfn::operator+;

class Cubic : public wfn::DensityField {
  public:
    DensityPoint evaluate_as(const Vec3& x, wfn::Evaluation) const override {
        DensityPoint p;
        for (std::size_t i = 0; i < 3; ++i) {
            p.rho += x[i] * x[i] * x[i] / 3.0 - x[i];
            p.gradient[i] = x[i] * x[i] - 1.0;
            p.hessian[i][i] = 2.0 * x[i];
        }
        return p;
    }
};

NewtonLimits limits(NewtonStep step, const Vec3& anchor) {
    NewtonLimits l;
    l.step = step;
    l.max_step = 0.25;
    l.max_steps = 100;
    l.anchor = anchor;
    l.reach = 1.0;
    return l;
}

TEST(NewtonSearch, BothStepPoliciesReachEveryKindOfCriticalPoint) {
    const struct {
        Vec3 corner;
        CriticalKind kind;
    } cases[] = {
        {{-1.0, -1.0, -1.0}, CriticalKind::maximum},
        {{1.0, -1.0, -1.0}, CriticalKind::bond},
        {{-1.0, 1.0, 1.0}, CriticalKind::ring},
        {{1.0, 1.0, 1.0}, CriticalKind::cage},
    };
    const Cubic field;
    for (const NewtonStep step : {NewtonStep::solve, NewtonStep::eigen_frame})
        for (const bool keep_best : {false, true})
            for (const auto& c : cases) {
                SCOPED_TRACE(testing::Message()
                             << "policy " << static_cast<int>(step) << " keep_best " << keep_best
                             << " kind " << static_cast<int>(c.kind));
                const Vec3 start = c.corner + Vec3{0.3, -0.2, 0.15};
                NewtonLimits l = limits(step, start);
                l.keep_best = keep_best;
                const bondpath::NewtonResult r = bondpath::newton_search(field, start, l);
                ASSERT_TRUE(r.converged);
                EXPECT_LT(wfn::distance(r.position, c.corner), 1e-12);
                EXPECT_EQ(r.kind, c.kind);
                // Newton converges quadratically: a handful of steps from 0.4 bohr away.
                EXPECT_LE(r.iterations, 10);
            }
}

TEST(NewtonSearch, EachLimitEndsTheSearch) {
    const Cubic field;
    const Vec3 corner{1.0, -1.0, -1.0};
    const Vec3 start = corner + Vec3{0.3, -0.2, 0.15};
    const double away = wfn::distance(start, corner);

    NewtonLimits short_reach = limits(NewtonStep::solve, start);
    short_reach.reach = 0.1;
    const bondpath::NewtonResult ran = bondpath::newton_search(field, start, short_reach);
    EXPECT_TRUE(ran.ran_away);
    EXPECT_FALSE(ran.converged);
    EXPECT_GT(wfn::distance(ran.position, start), 0.1);

    // Steps capped at 0.01 bohr need at least away / 0.01 of them.
    NewtonLimits small_steps = limits(NewtonStep::eigen_frame, start);
    small_steps.max_step = 0.01;
    const bondpath::NewtonResult slow = bondpath::newton_search(field, start, small_steps);
    ASSERT_TRUE(slow.converged);
    EXPECT_GE(slow.iterations, static_cast<int>(away / 0.01));

    small_steps.max_steps = 5;
    const bondpath::NewtonResult cut = bondpath::newton_search(field, start, small_steps);
    EXPECT_FALSE(cut.converged);
    EXPECT_EQ(cut.iterations, 5);
}

// On the plane x = 0 the curvature along x vanishes: the full step cannot be solved, while
// the eigen-frame step leaves x alone and the search never gets off the plane.
TEST(NewtonSearch, AFlatDirectionEndsTheFullStepAndStallsTheEigenFrameStep) {
    const Cubic field;
    const Vec3 start{0.0, -1.2, -0.8};
    const bondpath::NewtonResult solved =
        bondpath::newton_search(field, start, limits(NewtonStep::solve, start));
    EXPECT_TRUE(solved.singular);
    EXPECT_FALSE(solved.converged);
    const bondpath::NewtonResult framed =
        bondpath::newton_search(field, start, limits(NewtonStep::eigen_frame, start));
    EXPECT_FALSE(framed.singular);
    EXPECT_FALSE(framed.converged);
    EXPECT_EQ(framed.position[0], 0.0);
}

TEST(NewtonSearch, AZeroOrUndefinedCurvatureHasNoKind) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        Vec3 values;
        CriticalKind kind;
    } cases[] = {
        {{-3.0, -2.0, -1.0}, CriticalKind::maximum},  {{-3.0, -2.0, 1.0}, CriticalKind::bond},
        {{-3.0, 2.0, 1.0}, CriticalKind::ring},       {{3.0, 2.0, 1.0}, CriticalKind::cage},
        {{-3.0, 0.0, 1.0}, CriticalKind::degenerate}, {{-3.0, nan, 1.0}, CriticalKind::degenerate},
    };
    for (const auto& c : cases) {
        bondpath::SymmetricEigen e{};
        e.values = c.values;
        EXPECT_EQ(bondpath::kind_of(e), c.kind)
            << c.values[0] << " " << c.values[1] << " " << c.values[2];
    }
}

}  // namespace
