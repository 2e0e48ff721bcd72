#include "nc/Plan_AccLine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(AccLineProfile, TrapezoidTriangleAndUnreachableEnd)
{
    struct Case { double T, v0, ve, a, d, vm, dh, v, t; };
    const double peak = std::sqrt(0.5);
    const Case cases[] = {
        // trapezoid: ramps of 1 s, cruise of 1 s
        {0.5, 0, 0, 1, 1, 1, 2, 0.5, 3}, {1.5, 0, 0, 1, 1, 1, 2, 1, 3},
        {2.5, 0, 0, 1, 1, 1, 2, 0.5, 3}, {4.0, 0, 0, 1, 1, 1, 2, 0, 3},
        // triangle with peak sqrt(0.5)
        {peak, 0, 0, 1, 1, 1, 0.5, peak, 2 * peak}, {1.5 * peak, 0, 0, 1, 1, 1, 0.5, 0.5 * peak, 2 * peak},
        // stopping from 2 needs 2: braking steepened to 1.2, not to the 2 the distance would ask
        {0.5, 2, 0, 1, 1, 2, 1, 1.4, 2 / 1.2}, {2.0, 2, 0, 1, 1, 2, 1, 0, 2 / 1.2},
        // start above the cruise velocity brakes with the larger rate
        {0.5, 3, 0, 2, 1, 1, 100, 2, 1 + 97.25 + 1},
        // no cruise velocity with distance left: an endless cruise at 0
        {5.0, 0, 0, 1, 1, 0, 1, 0, 1e20},
    };
    for (const Case &c : cases) {
        double t = -1;
        EXPECT_NEAR(GetAccLineDis_Abs(c.T, c.v0, c.ve, c.a, c.d, c.vm, c.dh, &t), c.v, 1e-12)
            << "T " << c.T << " v0 " << c.v0 << " dh " << c.dh;
        EXPECT_NEAR(t, c.t, 1e-9 * std::fmax(1.0, c.t));
    }
}

TEST(AccLineProfile, NegativeDistanceMirrors)
{
    EXPECT_DOUBLE_EQ(Plan_GetAccLineDis(0.5, 0, 0, 1, 1, 1, 2), 0.5);
    EXPECT_DOUBLE_EQ(Plan_GetAccLineDis(0.5, 0, 0, 1, 1, 1, -2), -0.5);
    EXPECT_DOUBLE_EQ(Plan_GetAccLineDis(0.5, -2, 0, 1, 1, 2, -1), -1.4);
    EXPECT_DOUBLE_EQ(Plan_GetAccLineTi(0.5, 0, 0, 1, 1, 1, -2), 3);
    EXPECT_DOUBLE_EQ(Plan_GetAccLineTi(0.5, 0, 0, 1, 1, 1, 2), 3);
}

struct RunResult {
    int cycles = 0;
    double travelled = 0;
    double vMax = 0;
    double vMin = 0;
    bool done = false;
};

RunResult runToRest(Plan_AccLine *plan, int limit)
{
    RunResult r;
    while (r.cycles < limit && !r.done) {
        r.done = Plan_AccLine_Cycle(plan);
        ++r.cycles;
        r.travelled += plan->v_out * plan->T;
        r.vMax = std::fmax(r.vMax, plan->v_out);
        r.vMin = std::fmin(r.vMin, plan->v_out);
    }
    return r;
}

TEST(AccLinePlanner, SmoothedOutputCoversTheDistance)
{
    for (double s : {20.0, -20.0, 0.3}) {
        Plan_AccLine plan{};
        Plan_AccLine_Init(&plan, 10, 0.001, 0.0, 1000, 500, 100, s);
        const RunResult r = runToRest(&plan, 100000);
        ASSERT_TRUE(r.done) << "s " << s;
        EXPECT_EQ(plan.state, 1);
        EXPECT_NEAR(r.travelled, s, 0.01) << "s " << s;
        EXPECT_LE(r.vMax, 100 + 1e-9);
        EXPECT_GE(r.vMin, -100 - 1e-9);
        if (s > 0) {
            EXPECT_GE(r.vMin, 0.0);  // never backs up
        }
    }
}

TEST(AccLinePlanner, StopBringsTheOutputToRest)
{
    Plan_AccLine plan{};
    Plan_AccLine_Init(&plan, 5, 0.001, 0.0, 1000, 1000, 100, 50);
    for (int i = 0; i < 200; ++i) {
        ASSERT_FALSE(Plan_AccLine_Cycle(&plan));
    }
    ASSERT_GT(plan.v_out, 99);
    int cycles = 0;
    double last = plan.v_out;
    bool done = false;
    while (!done && cycles < 1000) {
        done = Plan_AccLine_Stop(&plan);
        EXPECT_LE(plan.v_out, last + 1e-12);
        last = plan.v_out;
        ++cycles;
    }
    EXPECT_TRUE(done);
    EXPECT_LT(std::fabs(plan.v_out), 1e-6);
    EXPECT_LE(cycles, 100 + 2 * 5 + 2);  // 100 ms ramp plus the two windows
}

TEST(AccLinePlanner, CallerSteeredCycleReportsHeldDistance)
{
    Plan_AccLine plan{};
    Plan_AccLine_Init(&plan, 20, 0.001, 0.0, 2000, 2000, 50, 0);
    double planned = 0;
    double output = 0;
    double remaining = 0;
    for (int i = 0; i < 300; ++i) {
        remaining = 10.0 - planned;
        const double v = Plan_AccLine_Cycle2(&plan, 50, remaining);
        planned += plan.vel_1 * plan.T;
        output += v * plan.T;
        ASSERT_NEAR(plan.s_rem, planned - output, 1e-9) << i;
        if (i == 100) {
            EXPECT_NEAR(plan.s_rem, 50 * 20 * plan.T, 1e-9);  // at cruise both windows hold 20 cycles' worth
        }
    }
    EXPECT_EQ(plan.s, remaining);  // the caller owns the count-down
    EXPECT_NEAR(planned, 10.0, 0.01);
    EXPECT_NEAR(plan.s_rem, 0.0, 1e-9);
}

TEST(AccLinePlanner, FastStopBrakesAtLeast20000)
{
    struct Case { double dcc, v1; };
    const Case cases[] = {{100, 80}, {20000, 60}, {-5, 80}};
    for (const Case &c : cases) {
        Plan_AccLine plan{};
        Plan_AccLine_Init(&plan, 0, 0.001, 0.0, 1, 1, 1, 0);
        plan.vel_1 = 100;
        EXPECT_DOUBLE_EQ(Plan_AccLine_Cycle3(&plan, c.dcc), c.v1) << "dcc " << c.dcc;
        plan.vel_1 = -c.v1;
        Plan_AccLine_Cycle3(&plan, c.dcc);
        EXPECT_LE(plan.vel_1, 0.0);
    }
    Plan_AccLine plan{};
    Plan_AccLine_Init(&plan, 0, 0.001, 0.0, 1, 1, 1, 0);
    plan.vel_1 = 5;
    EXPECT_EQ(Plan_AccLine_Cycle3(&plan, 100), 0.0);
}

TEST(AccLinePlanner, ResetUsesTheServoPeriod)
{
    Plan_AccLine plan{};
    Plan_AccLine_Init(&plan, 30, 0.001, 7, 50, 60, 70, 80);
    Plan_AccLine_Reset(&plan, 0.002);
    EXPECT_EQ(plan.T, 0.002);
    EXPECT_EQ(plan.win, 0);
    EXPECT_EQ(plan.acc, 1);
    EXPECT_EQ(plan.dcc, 1);
    EXPECT_EQ(plan.vel, 1);
    EXPECT_EQ(plan.s, 0);
    EXPECT_EQ(plan.vs, 0);
    EXPECT_EQ(plan.state, 0);
    EXPECT_FALSE(plan.stop);
    EXPECT_EQ(plan.stVel_f.average, 0);

    Plan_AccLine_Init(&plan, 3, 0.001, 4, 1, 1, 1, 1);
    EXPECT_EQ(plan.vel_1, 0);  // plans from rest while the filters start at vs
    EXPECT_EQ(plan.stVel2_f.average, 4);
}

// The plan always finishes, within 0.01 of its distance (where it stops counting down), also when
// the whole rest fits inside one period (where the velocity one period ahead on a plan made now is
// already the end velocity).
TEST(AccLinePlanner, FinishesWhenTheRestFitsInsideOnePeriod)
{
    int plans = 0;
    for (double T : {0.001, 0.002}) {
        for (double a : {1000.0, 20000.0, 50000.0, 1e6}) {
            for (double s : {0.001, 0.005, 0.0106, 0.0188, 0.05, 0.3, 3.0, -0.0106, -3.0}) {
                Plan_AccLine plan{};
                Plan_AccLine_Init(&plan, 3, T, 0.0, a, a, 200, s);
                const RunResult r = runToRest(&plan, 100000);
                ASSERT_TRUE(r.done) << "T " << T << " a " << a << " s " << s;
                EXPECT_NEAR(r.travelled, s, 0.01) << "T " << T << " a " << a << " s " << s;
                ++plans;
            }
        }
    }
    EXPECT_EQ(plans, 2 * 4 * 9);
}

// Values it cannot plan with end the plan where it is, rather than leaving it without an end.
TEST(AccLinePlanner, NothingToPlanWithEndsThePlan)
{
    const double nan = std::nan("");
    struct Case { double acc, dcc, vm, s; } cases[] = {
        {nan, 1000, 100, 5}, {1000, 1000, nan, 5}, {1000, 1000, 100, nan}};
    for (const Case &c : cases) {
        Plan_AccLine plan{};
        Plan_AccLine_Init(&plan, 3, 0.001, 0.0, c.acc, c.dcc, c.vm, c.s);
        const RunResult r = runToRest(&plan, 1000);
        EXPECT_TRUE(r.done);
        EXPECT_TRUE(std::isfinite(r.travelled));
    }
}

} // namespace
