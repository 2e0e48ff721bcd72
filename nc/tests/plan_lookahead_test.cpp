/*
 * Checks the helpers that look ahead along a path: the distance needed to stop from a velocity,
 * the velocity reachable within a distance, and the profile over one segment. Expected values come
 * from hand arithmetic for constant acceleration and from the solvers of nc/Plan_Solve.h for the
 * jerk-limited curves. Distances and velocities carry a sign, and the direction of motion decides
 * which acceleration bound applies.
 */
#include "nc/Plan_LookAhead.h"

#include <gtest/gtest.h>

#include <cmath>

#include "nc/Plan_Solve.h"

namespace {

TEST(PlanGetVeWithVel, ConstantAccelerationStoppingDistance)
{
    struct Case {
        // The result is v^2 / (2 * bound), with dm for forward and am for backward motion: 4 / (2
        // * 4) = 0.5 for the first row. The start acceleration of 7 has no effect here.
        double v, am, dm, expected;
    } cases[] = {{2, 1, 4, 0.5}, {-2, 4, 1, -0.5}, {0, 4, 4, 0.0}, {3, 2, 1, 4.5}};
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(Plan_GetVe_With_Vel(T_CURVE, c.v, 7.0, c.am, c.dm, 0.0), c.expected) << c.v;
    }
}

TEST(PlanGetVeWithVel, JerkLimitedStoppingDistanceIsSignedAndUsesTheRightBound)
{
    for (VEL_TYPE type : {S_CURVE, SIN_CURVE}) {
        Plan_MoveData r;
        (type == S_CURVE ? s_get_a0_v0_ve_am : sin_get_a0_v0_ve_am)(0.5, 2.0, 0.0, 10.0, 3.0, -1.0, 0.0, &r);
        // moving forward the deceleration bound dm applies
        EXPECT_DOUBLE_EQ(Plan_GetVe_With_Vel(type, 2.0, 0.5, 3.0, 1.0, 10.0), r.s);
        // Here v^2 / (2 dm) is 4 / (2 * 1) = 2.
        EXPECT_GT(r.s, 2.0);  // more than v^2 / (2 dm) since the ramps cost distance
        // moving backwards the acceleration bound am applies, mirrored
        EXPECT_DOUBLE_EQ(Plan_GetVe_With_Vel(type, -2.0, -0.5, 1.0, 3.0, 10.0), -r.s);
    }
}

TEST(PlanGetVeWithDis, LongDistanceReachesTheWantedVelocitySignedLikeTheDistance)
{
    for (VEL_TYPE type : {S_CURVE, SIN_CURVE, T_CURVE}) {
        EXPECT_NEAR(Plan_GetVe_With_Dis(type, 0.0, 1.5, 0.0, 2.0, 2.0, 2.0, 20.0, 10.0), 1.5, 1e-7) << type;
        EXPECT_NEAR(Plan_GetVe_With_Dis(type, 0.0, 1.5, 0.0, 2.0, 2.0, 2.0, 20.0, -10.0), -1.5, 1e-7) << type;
    }
}

TEST(PlanGetVeWithDis, ShortDistanceGivesTheReachableVelocity)
{
    Plan_MoveData r;
    s_get_a0_v0_ve_am(0.0, 0.0, 1.5, 20.0, 2.0, -2.0, 0.0, &r);
    // Reaching 1.5 takes 0.85 s and a distance of 0.6375. A quarter of that, 0.159, allows only
    // about 0.705, returned as negative because the distance is.
    const double needed = r.s;
    const double reached = Plan_GetVe_With_Dis(S_CURVE, 0.0, 1.5, 0.0, 2.0, 2.0, 2.0, 20.0, -needed / 4);
    EXPECT_LT(reached, -0.1);
    EXPECT_GT(reached, -1.5);
    // and that velocity is indeed reached in exactly that distance
    s_get_a0_v0_ve_am(0.0, 0.0, -reached, 20.0, 2.0, -2.0, 0.0, &r);
    EXPECT_NEAR(r.s, needed / 4, 1e-6);
}

TEST(PlanGetVeWithDis, NoDistanceGivesZero)
{
    // Exactly 0, although a velocity of 1 is asked for.
    EXPECT_EQ(Plan_GetVe_With_Dis(S_CURVE, 1.0, 1.0, 0.0, 2.0, 2.0, 2.0, 20.0, 0.0), 0.0);
    EXPECT_EQ(Plan_GetVe_With_Dis(SIN_CURVE, 1.0, 1.0, 0.0, 2.0, 2.0, 2.0, 20.0, 0.0), 0.0);
}

TEST(PlanLookAhead, OnlySCurveSelectsConstantJerk)
{
    Plan_MoveData s, sine, t, expected;
    Plan_LookAhead(S_CURVE, &s, 0.5, 0.2, 30.0, 3.0, -2.0, 1.0, 1.0, 4.0);
    Plan_LookAhead(SIN_CURVE, &sine, 0.5, 0.2, 30.0, 3.0, -2.0, 1.0, 1.0, 4.0);
    Plan_LookAhead(T_CURVE, &t, 0.5, 0.2, 30.0, 3.0, -2.0, 1.0, 1.0, 4.0);
    s_get_a0_v0_ve_s(0.0, 0.5, 0.2, 30.0, 3.0, -2.0, 1.0, 1.0, 4.0, &expected, false);
    EXPECT_EQ(s.length, 8);
    EXPECT_EQ(s.t_index[1], expected.t_index[1]);
    sin_get_a0_v0_ve_s(0.0, 0.5, 0.2, 30.0, 3.0, -2.0, 1.0, 1.0, 4.0, &expected, false);
    for (int k = 0; k < PLAN_SEGMENTS; ++k) {
        EXPECT_EQ(t.t_index[k], expected.t_index[k]) << k;
        EXPECT_EQ(sine.t_index[k], expected.t_index[k]) << k;
    }
    // If both solvers gave the same times, the comparisons above could not tell which one was
    // chosen.
    EXPECT_NE(s.t_index[1], t.t_index[1]);
    EXPECT_DOUBLE_EQ(t.v_index[t.length - 1], 0.2);
}

TEST(PlanLookAhead, ShortSegmentReportsTheVelocityItCanReach)
{
    Plan_MoveData r;
    Plan_LookAhead(S_CURVE, &r, 0.0, 2.0, 20.0, 2.0, -2.0, 3.0, 0.0, 0.2);
    // Going from 0 to 2 would take a distance of 1.1, but only 0.2 is there, enough for about 0.8.
    // The profile has 4 entries instead of 8, so the end velocity must be read at length - 1 and
    // not at a fixed index.
    EXPECT_EQ(r.length, 4);
    EXPECT_LT(r.v_index[r.length - 1], 2.0);
    EXPECT_GT(r.v_index[r.length - 1], 0.0);
}

}  // namespace
