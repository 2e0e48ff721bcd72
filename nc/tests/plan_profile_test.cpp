#include "nc/Plan_Profile.h"

#include <gtest/gtest.h>

#include "nc/tests/plan_test_support.h"

namespace {

TEST(PlanProfile, ConstantJerkRampFromOneToZero)
{
    Plan_MoveData r;
    r.length = -1;
    s_get_a0_ae(1.0, 0.0, 10.0, 0.0, 0.0, &r);
    EXPECT_EQ(r.length, 2);
    // segment 0 is empty at the start state
    EXPECT_EQ(r.t_index[0], 0.0);
    EXPECT_EQ(r.a_index[0], 1.0);
    EXPECT_EQ(r.j_index[1], -10.0);
    EXPECT_DOUBLE_EQ(r.t_index[1], 0.1);
    EXPECT_DOUBLE_EQ(r.v_index[1], 0.05);
    EXPECT_DOUBLE_EQ(r.x_index[1], 1.0 / 300.0);
    EXPECT_EQ(r.a_index[1], 0.0);
    EXPECT_EQ(r.s, r.x_index[1]);
}

TEST(PlanProfile, RampDurationsOfBothShapes)
{
    Plan_MoveData r;
    s_get_a0_ae(0.0, 1.0, 1.0, 0.0, 0.0, &r);
    EXPECT_DOUBLE_EQ(r.t_index[1], 1.0);
    sin_get_a0_ae(0.0, 1.0, 1.0, 0.0, 0.0, &r);
    EXPECT_NEAR(r.t_index[1], 1.5707963, 1e-7);
    EXPECT_EQ(r.j_index[1], 1.0);
    // the sine jerk integrates to the same acceleration change
    const PlanTrace tr = plan_trace(r, true, 0.0, 0.0, 0.0, 2);
    EXPECT_NEAR(tr.a, 1.0, 1e-7);
    EXPECT_NEAR(tr.v, r.v_index[1], 1e-7);
    EXPECT_NEAR(tr.x, r.x_index[1], 1e-7);
}

TEST(PlanProfile, RampBetweenEqualAccelerationsIsEmpty)
{
    Plan_MoveData r;
    for (bool sine : {false, true}) {
        if (sine) {
            sin_get_a0_ae(0.5, 0.5, 3.0, 2.0, 1.0, &r);
        } else {
            s_get_a0_ae(0.5, 0.5, 3.0, 2.0, 1.0, &r);
        }
        EXPECT_EQ(r.t_index[1], 0.0) << sine;
        EXPECT_EQ(r.v_index[1], 2.0) << sine;
        EXPECT_EQ(r.x_index[1], 1.0) << sine;
    }
}

TEST(PlanProfile, BoundedChangeHoldsThePeakAcceleration)
{
    Plan_MoveData r;
    s_get_a0_v0_ve_am(0.0, 0.0, 1.0, 1.0, 0.5, -0.5, 0.0, &r);
    EXPECT_EQ(r.length, 4);
    EXPECT_EQ(r.t_index[0], 0.0);
    EXPECT_DOUBLE_EQ(r.t_index[1], 0.5);
    EXPECT_DOUBLE_EQ(r.a_index[1], 0.5);
    EXPECT_DOUBLE_EQ(r.t_index[2], 1.5);
    EXPECT_DOUBLE_EQ(r.a_index[2], 0.5);
    EXPECT_DOUBLE_EQ(r.t_index[3], 0.5);
    EXPECT_DOUBLE_EQ(r.v_index[3], 1.0);
    EXPECT_EQ(r.a_index[3], 0.0);
    // symmetric profile of 2.5 s at a mean velocity of 0.5
    EXPECT_DOUBLE_EQ(r.s, 1.25);
}

TEST(PlanProfile, NoVelocityChangeLeavesTheStartState)
{
    Plan_MoveData r;
    s_get_a0_v0_ve_am(0.0, 3.0, 3.0, 2.0, 1.0, -1.0, 5.0, &r);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(r.t_index[k], 0.0) << k;
        EXPECT_EQ(r.v_index[k], 3.0) << k;
        EXPECT_EQ(r.x_index[k], 5.0) << k;
    }
    EXPECT_EQ(r.s, 5.0);
}

TEST(PlanProfile, ClearingLeavesTheLength)
{
    Plan_MoveData r;
    r.length = 7;
    r.s = 3;
    r.t_index[8] = 2;
    ini(&r);
    EXPECT_EQ(r.length, 7);
    EXPECT_EQ(r.s, 0.0);
    EXPECT_EQ(r.t_index[8], 0.0);
    // the unbounded change leaves the length to its caller
    s_get_a0_v0_ve(0.0, 0.0, 1.0, 1.0, 0.0, &r);
    EXPECT_EQ(r.length, 7);
}

// Every pair function ends at its target velocity with acceleration 0, and the end states it writes are
// those reached by integrating its own jerks and durations.
struct PairCase {
    double a0, v0, ve, J, am, dm;
};

class PlanProfilePairs : public ::testing::TestWithParam<PairCase> {};

TEST_P(PlanProfilePairs, EndAtTargetAndAgreeWithTheirSegments)
{
    const PairCase c = GetParam();
    const double x0 = 2.0;
    for (bool sine : {false, true}) {
        for (bool bounded : {false, true}) {
            Plan_MoveData r;
            int n;
            if (bounded) {
                (sine ? sin_get_a0_v0_ve_am : s_get_a0_v0_ve_am)(c.a0, c.v0, c.ve, c.J, c.am, c.dm, x0, &r);
                n = 4;
            } else {
                (sine ? sin_get_a0_v0_ve : s_get_a0_v0_ve)(c.a0, c.v0, c.ve, c.J, x0, &r);
                n = 3;
            }
            SCOPED_TRACE(::testing::Message() << "sine " << sine << " bounded " << bounded);
            // the sine ramps take pi to eight digits, which leaves about 2e-8 of the velocity change
            const double vtol = (sine ? 1e-7 : 1e-9) * std::max({1.0, std::fabs(c.ve), std::fabs(c.v0)});
            const double tol = 1e-6 * std::max(1.0, std::fabs(r.s));
            EXPECT_NEAR(r.v_index[n - 1], c.ve, vtol);
            EXPECT_EQ(r.a_index[n - 1], 0.0);
            EXPECT_EQ(r.s, r.x_index[n - 1]);
            const PlanTrace tr = plan_trace(r, sine, x0, c.v0, c.a0, n);
            EXPECT_GE(tr.t_min, 0.0);
            EXPECT_NEAR(tr.x, r.s, tol);
            EXPECT_NEAR(tr.v, c.ve, vtol);
            EXPECT_NEAR(tr.a, 0.0, 1e-6);
            if (bounded) {
                EXPECT_LE(tr.a_max, std::max(c.am, c.a0) + 1e-9);
                EXPECT_GE(tr.a_min, std::min(c.dm, c.a0) - 1e-9);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PlanProfilePairs,
                         ::testing::Values(PairCase{0, 0, 1, 1, 0.5, -0.5},   // bound reached
                                           PairCase{0, 0, 1, 10, 5, -5},      // bound not reached
                                           PairCase{0, 2, -1, 4, 1, -2},      // through zero velocity
                                           PairCase{0.3, 1, 0.2, 5, 1, -1},   // decelerating with a0 > 0
                                           PairCase{-0.5, 0, 3, 2, 1, -1},    // accelerating with a0 < 0
                                           PairCase{1, 0, 0.1, 10, 2, -2}));  // target below the a0 settle

}  // namespace
