/*
 * Checks the planners that must fill a given time exactly: Plan_ProfileAcc changes the
 * acceleration with one constant jerk, Plan_ProfileVel changes the velocity within acceleration
 * and jerk bounds, and flysaw_t_getoptvel fits a trapezoid to an amount and a duration. The two
 * profile planners return 0 on success, -1 when the request does not fit, and -2 when the tables
 * are written but pass the velocity limit. flysaw_t_getoptvel returns 1 or 0 instead, and its
 * rates are integrated again here to prove the result.
 */
#include "nc/Plan_FixedTime.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

Plan_Manage fresh() { return Plan_Manage{}; }

TEST(PlanProfileAcc, AcceptsTheJerkWithinItsLimitOnly)
{
    Plan_Manage p = fresh();
    // The jerk follows from the time: (1.0 - 0.0) / 0.5 = 2.0, exactly the limit, which is still
    // accepted. With a limit of 1.9 the same request is refused below.
    EXPECT_EQ(Plan_ProfileAcc(0.5, 0.0, 1.0, 100.0, 2.0, 0.5, &p), 0);
    EXPECT_EQ(p.len_para, 3);
    EXPECT_EQ(p.j_para[1], 2.0);
    EXPECT_EQ(p.j_para[2], 0.0);
    EXPECT_DOUBLE_EQ(p.t_para[2], 0.5);
    EXPECT_DOUBLE_EQ(p.a_para[2], 1.0);
    EXPECT_DOUBLE_EQ(p.v_para[2], 0.5 + 0.25);
    EXPECT_DOUBLE_EQ(p.s_para[2], 0.5 * 0.5 + 2.0 * 0.125 / 6);

    Plan_Manage q = fresh();
    q.len_para = 7;
    EXPECT_EQ(Plan_ProfileAcc(0.5, 0.0, 1.0, 100.0, 1.9, 0.5, &q), -1);
    EXPECT_EQ(q.len_para, 7);  // untouched
}

TEST(PlanProfileAcc, VelocityBeyondTheLimitIsReportedWithTablesWritten)
{
    Plan_Manage p = fresh();
    // The velocity gained is 2.0 * 0.5^2 / 2 = 0.25, so 0.9 ends at 1.15, above the limit of 1.0.
    // Unlike after -1, the caller finds a complete profile in the tables.
    EXPECT_EQ(Plan_ProfileAcc(0.9, 0.0, 1.0, 1.0, 2.0, 0.5, &p), -2);
    EXPECT_EQ(p.len_para, 3);
    EXPECT_DOUBLE_EQ(p.v_para[2], 1.15);
}

TEST(PlanProfileAcc, NoTimeIsRefused)
{
    Plan_Manage p = fresh();
    // Time 0 is refused even when the acceleration need not change. A time of -1 needs its own
    // check, since the jerk of -1 it yields lies within the limit of 2.
    EXPECT_EQ(Plan_ProfileAcc(0.0, 0.0, 0.0, 1.0, 2.0, 0.0, &p), -1);
    EXPECT_EQ(Plan_ProfileAcc(0.0, 0.0, 1.0, 1.0, 2.0, -1.0, &p), -1);
    EXPECT_EQ(Plan_ProfileAcc(0.0, 0.0, 1.0, 1.0, 2.0, std::nan(""), &p), -1);
    EXPECT_EQ(p.len_para, 0);
}

// Integrates the rates of a trapezoid from the start value: the final value and the amount covered.
void integrate(const Plan_MoveData &r, double v0, double *value, double *amount, double *duration)
{
    double v = v0, s = 0, t = 0;
    for (int k = 0; k < r.length; ++k) {
        const double tau = r.t_index[k];
        // The amount is added before v changes, because it needs the value at the start of the
        // segment.
        s += v * tau + r.a_index[k] * tau * tau / 2;
        v += r.a_index[k] * tau;
        t += tau;
    }
    *value = v;
    *amount = s;
    *duration = t;
}

TEST(FlysawOptimalVelocity, ExactFitKeepsTheRates)
{
    Plan_MoveData r;
    // Ramps of 1 s up and down cover 0.5 each and the hold of 1 s covers 1, together the 2.0 asked
    // for in exactly 3 s.
    ASSERT_EQ(flysaw_t_getoptvel(2.0, 0.0, 1.0, 1.0, 1.0, 3.0, &r), 1);
    EXPECT_EQ(r.length, 6);
    const double t[6] = {0, 1, 1, 1, 0, 0};
    const double rate[6] = {1, 1, 0, -1, 0, -1};
    for (int k = 0; k < 6; ++k) {
        EXPECT_DOUBLE_EQ(r.t_index[k], t[k]) << k;
        EXPECT_DOUBLE_EQ(r.a_index[k], rate[k]) << k;
    }
}

TEST(FlysawOptimalVelocity, SpareTimeStretchesTheHoldAndScalesTheRates)
{
    Plan_MoveData r;
    // The ramps keep their 1 s and the hold grows to 2 s. The peak x then covers x * (2 + 1) = 2,
    // so x and both rates become 2/3.
    ASSERT_EQ(flysaw_t_getoptvel(2.0, 0.0, 1.0, 1.0, 1.0, 4.0, &r), 1);
    EXPECT_DOUBLE_EQ(r.t_index[2], 2.0);
    EXPECT_DOUBLE_EQ(r.a_index[1], 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(r.a_index[3], -2.0 / 3.0);
    double value, amount, duration;
    integrate(r, 0.0, &value, &amount, &duration);
    EXPECT_NEAR(value, 0.0, 1e-12);
    EXPECT_NEAR(amount, 2.0, 1e-12);
    EXPECT_DOUBLE_EQ(duration, 4.0);
}

TEST(FlysawOptimalVelocity, AmountOfOneFullTrapezoidNeedsNoHold)
{
    Plan_MoveData r;
    ASSERT_EQ(flysaw_t_getoptvel(1.0, 0.0, 1.0, 1.0, 1.0, 2.0, &r), 1);
    EXPECT_DOUBLE_EQ(r.t_index[1], 1.0);
    EXPECT_DOUBLE_EQ(r.t_index[2], 0.0);
    EXPECT_DOUBLE_EQ(r.t_index[3], 1.0);
    // The marker value shows that a refusal writes nothing: the triangle needs 2 s and only 1.9 s
    // are given.
    r.length = -5;
    EXPECT_EQ(flysaw_t_getoptvel(1.0, 0.0, 1.0, 1.0, 1.0, 1.9, &r), 0);
    EXPECT_EQ(r.length, -5);  // untouched
}

TEST(FlysawOptimalVelocity, CoversTheAmountFromAnyStartValue)
{
    struct Case {
        // The second and third cases start in the direction opposite to the amount, so the value
        // has to pass through zero before it can cover it.
        double s, v0, vmax, A, D, t_all;
    } cases[] = {{3, 1, 2, 4, 2, 5}, {-2, 0.5, 1, 1, 2, 6}, {0.5, -1, 2, 3, 3, 4}, {-4, -1, 1.5, 2, 2, 8}};
    for (const Case &c : cases) {
        Plan_MoveData r;
        ASSERT_EQ(flysaw_t_getoptvel(c.s, c.v0, c.vmax, c.A, c.D, c.t_all, &r), 1) << c.s;
        double value, amount, duration;
        integrate(r, c.v0, &value, &amount, &duration);
        EXPECT_NEAR(value, 0.0, 1e-9) << c.s;
        EXPECT_NEAR(amount, c.s, 1e-9) << c.s;
        EXPECT_NEAR(duration, c.t_all, 1e-12) << c.s;
    }
}

TEST(PlanProfileVel, ChangesTheVelocityInExactlyTheGivenTime)
{
    for (double a0 : {0.0, 0.5, -0.5}) {
        Plan_Manage p = fresh();
        // The mean acceleration has to be (1.2 - 0.2) / 1.0 = 1, half the bound of 2, which leaves
        // room for the jerk ramps and for a start acceleration of either sign.
        ASSERT_EQ(Plan_ProfileVel(0.2, a0, 1.2, 10.0, 2.0, 3.0, 10.0, 1.0, &p), 0) << a0;
        EXPECT_EQ(p.len_para, 7);
        const int last = p.len_para - 1;
        EXPECT_DOUBLE_EQ(p.v_para[0], 0.2);
        EXPECT_DOUBLE_EQ(p.a_para[0], a0);
        EXPECT_NEAR(p.t_para[last], 1.0, 1e-12) << a0;
        EXPECT_NEAR(p.v_para[last], 1.2, 1e-9) << a0;
        EXPECT_NEAR(p.a_para[last], 0.0, 1e-9) << a0;
        for (int k = 0; k <= last; ++k) {
            EXPECT_LE(std::fabs(p.a_para[k]), 2.0 + 1e-9) << k;
        }
    }
}

TEST(PlanProfileVel, ReportsWhatDoesNotFit)
{
    Plan_Manage p = fresh();
    // far more velocity change than 1 s at the acceleration bound allows
    EXPECT_EQ(Plan_ProfileVel(0.0, 0.0, 100.0, 1000.0, 2.0, 2.0, 10.0, 1.0, &p), -1);
    // fits in time, but passes the velocity limit
    EXPECT_EQ(Plan_ProfileVel(0.0, 0.0, 1.0, 0.5, 2.0, 2.0, 10.0, 1.0, &p), -2);
    EXPECT_EQ(p.len_para, 7);
    // no time or no jerk
    EXPECT_EQ(Plan_ProfileVel(0.0, 0.0, 1.0, 10.0, 2.0, 2.0, 10.0, 0.0, &p), -1);
    // Without jerk the request is refused even though the velocity need not change.
    EXPECT_EQ(Plan_ProfileVel(0.0, 0.0, 0.0, 10.0, 2.0, 2.0, 0.0, 1.0, &p), -1);
}

TEST(PlanProfileVel, JudgedPossibleButNotBuiltLeavesOnlyTheStartState)
{
    // the trapezoid planner finds nothing in 1.6 s, the closed-form test says a profile exists:
    // success without motion, the tables hold the start state alone
    Plan_Manage p = fresh();
    // This lies right on the edge: holding -2 for 1.4 s and ramping to 0 in 0.2 s gives -2.8 - 0.2
    // = -3. A return of 0 therefore does not promise seven breakpoints; len_para has to be read.
    EXPECT_EQ(Plan_ProfileVel(0.0, -2.0, -3.0, 100.0, 2.0, 2.0, 10.0, 1.6, &p), 0);
    EXPECT_EQ(p.len_para, 1);
    EXPECT_EQ(p.a_para[0], -2.0);
    EXPECT_EQ(p.v_para[0], 0.0);
}

}  // namespace
