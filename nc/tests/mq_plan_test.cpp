#include "nc/MQ_Plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kT = 0.001;

MQ_CmdData move(double s, double v = 100, double a = 1000, double d = 1000, double j = 1e4, double ve = 0)
{
    MQ_CmdData c{};
    c.type = MQ_Move_Normal;
    c.s = s;
    c.v = v;
    c.a = a;
    c.d = d;
    c.j = j;
    c.ve = ve;
    return c;
}

class MQPlanTest : public ::testing::Test {
  protected:
    void SetUp() override { MQ_Move_Init(&mq, kT); }

    // Runs until done; returns the cycles taken and adds the travelled distance to travelled.
    int run_to_done(double override_value = 1.0, int limit = 100000)
    {
        for (int n = 1; n <= limit; ++n) {
            cycle(override_value);
            if (mq.done) {
                return n;
            }
        }
        return -1;
    }
    void cycle(double override_value = 1.0)
    {
        v_prev = mq.v_out;
        MQ_Move_Cycle(&mq, override_value);
        travelled += mq.v_out * kT;
    }
    void insert(const MQ_CmdData &c) { MQ_Move_Insert(&mq, &c); }

    MQ_Plan mq{};
    double travelled = 0;
    double v_prev = 0;
};

TEST_F(MQPlanTest, VelocitiesAddUpToTheDistance)
{
    for (double s : {25.0, -12.5}) {
        travelled = 0;
        insert(move(s));
        EXPECT_EQ(mq.state, 1);
        EXPECT_GT(run_to_done(), 0);
        EXPECT_NEAR(travelled, s, 1e-6);
        EXPECT_NEAR(mq.s_out, s, 1e-6);
        EXPECT_EQ(mq.state, 0);
        EXPECT_TRUE(mq.active);  // until the first idle cycle
        cycle();
        EXPECT_FALSE(mq.active);
        EXPECT_TRUE(mq.done);
        EXPECT_EQ(mq.v_out, 0.0);
    }
}

TEST_F(MQPlanTest, OverrideDropFallsByOneHundredthPerCycleAndStopsAfterTwoHundred)
{
    insert(move(1000.0, 50));
    for (int i = 0; i < 1000; ++i) {
        cycle(1.0);
    }
    const double cruise = mq.v_out;
    ASSERT_NEAR(cruise, 50.0, 1e-9);
    for (int i = 1; i <= 100; ++i) {
        cycle(0.0);
        ASSERT_NEAR(mq.feed_1, 1.0 - 0.01 * i, 1e-9) << i;
        // the velocity falls smoothly: never more than the one-cycle change of the average scale
        EXPECT_LE(std::fabs(mq.v_out - v_prev), 0.011 * cruise) << i;
    }
    for (int i = 101; i <= 190; ++i) {
        cycle(0.0);
    }
    EXPECT_GT(mq.v_out, 0.0);
    for (int i = 191; i <= 201; ++i) {
        cycle(0.0);
    }
    EXPECT_NEAR(mq.feed.average, 0.0, 1e-12);
    EXPECT_NEAR(mq.v_out, 0.0, 1e-9);
    EXPECT_FALSE(mq.done);
    EXPECT_EQ(mq.t_rem, 1e20);
}

TEST_F(MQPlanTest, TinyMoveFinishesInOneCycleAtRest)
{
    insert(move(5e-7));
    cycle();
    EXPECT_TRUE(mq.done);
    EXPECT_TRUE(mq.active);
    EXPECT_EQ(mq.v_out, 0.0);
    EXPECT_EQ(mq.s_out, 5e-7);
    EXPECT_EQ(mq.state, 0);
}

TEST_F(MQPlanTest, InsertWhileMovingReplansWithoutAVelocityStep)
{
    const double j = 1e4, a = 1000;
    insert(move(100.0, 100, a, a, j));
    for (int i = 0; i < 60; ++i) {  // still accelerating
        cycle();
    }
    // a shorter move at a lower limit, then a move the other way
    for (const MQ_CmdData &next : {move(3.0, 40, a, a, j), move(-5.0, 100, a, a, j)}) {
        insert(next);
        cycle();
        EXPECT_FALSE(mq.done);
        EXPECT_LE(std::fabs(mq.v_out - v_prev), a * kT + j * kT * kT) << next.s;
        for (int i = 0; i < 30; ++i) {
            cycle();
            EXPECT_LE(std::fabs(mq.v_out - v_prev), a * kT + j * kT * kT) << next.s;
        }
    }
    travelled = 0;
    EXPECT_GT(run_to_done(), 0);
}

// A move too short to stop in (here shorter than the stopping distance from 100/s) brakes at
// its own deceleration past its end, comes back and ends exactly there; s_out stays relative
// to where the command started all the way.
TEST_F(MQPlanTest, MoveTooShortToStopInBrakesPastItsEndAndComesBack)
{
    const double a = 1000, j = 1e4;
    for (double s : {2.0, 0.0, -1.0}) {
        SetUp();
        insert(move(1000.0, 100, a, a, j));
        for (int i = 0; i < 300; ++i) {
            cycle();
        }
        ASSERT_NEAR(mq.v_out, 100.0, 1e-6);
        travelled = 0;
        insert(move(s, 100, a, a, j));
        double furthest = 0, dv = 0;
        int n = 0;
        for (; n < 10000 && !mq.done; ++n) {
            cycle();
            furthest = std::max(furthest, mq.s_out);
            dv = std::max(dv, std::fabs(mq.v_out - v_prev));
            EXPECT_NEAR(mq.s_out, travelled, 1e-6) << s;
        }
        ASSERT_TRUE(mq.done) << s;
        EXPECT_NEAR(mq.s_out, s, 1e-6) << s;
        EXPECT_NEAR(travelled, s, 1e-6) << s;
        EXPECT_GT(furthest, 5.0) << s;  // about 5.5 to stop from 100
        EXPECT_LE(dv, a * kT + 1e-9) << s;
    }
}

// Without a jerk limit the acceleration changes within a cycle; the deceleration still holds.
TEST_F(MQPlanTest, StopWithoutAJerkLimitBrakesAtItsDeceleration)
{
    insert(move(1000.0));
    for (int i = 0; i < 300; ++i) {
        cycle();
    }
    ASSERT_NEAR(mq.v_out, 100.0, 1e-6);
    NC_Plan_Stop(&mq, 500.0, 0.0);
    double dv = 0;
    int n = 0;
    for (; n < 10000 && !mq.done; ++n) {
        cycle();
        dv = std::max(dv, std::fabs(mq.v_out - v_prev));
    }
    EXPECT_NEAR(n, 200, 3);
    EXPECT_LE(dv, 500.0 * kT + 1e-9);
}

TEST_F(MQPlanTest, ResetDropsTheVelocityInTheSameCycle)
{
    insert(move(100.0));
    for (int i = 0; i < 300; ++i) {
        cycle();
    }
    ASSERT_GT(mq.v_out, 10.0);
    MQ_Move_Reset(&mq);
    EXPECT_EQ(mq.v_out, 0.0);
    EXPECT_EQ(mq.plan.cur_v, 0.0);
    EXPECT_FALSE(mq.active);
    cycle();
    EXPECT_EQ(mq.v_out, 0.0);
    EXPECT_EQ(mq.state, 0);
}

TEST_F(MQPlanTest, StopPlansOverTheRestOfTheMove)
{
    insert(move(50.0, 100, 1000, 1000, 1e4));
    for (int i = 0; i < 200; ++i) {
        cycle();
    }
    const double covered = mq.s_out;
    NC_Plan_Stop(&mq, 500, 5e3);
    EXPECT_EQ(MQ_GetCurData(&mq).type, MQ_Move_Stop);
    EXPECT_GT(run_to_done(), 0);
    EXPECT_NEAR(MQ_GetCurData(&mq).s, 50.0 - covered, 1e-9);
    EXPECT_TRUE(mq.plan.stop_s);
    EXPECT_LE(covered + mq.s_out, 50.0);
    EXPECT_EQ(mq.plan.cur_v, 0.0);
    // the deceleration used the stop's own limit
    EXPECT_GE(mq.plan.a_para[2], -500 - 1e-9);
}

TEST_F(MQPlanTest, StopAfterTheMoveEndedFinishesAtOnce)
{
    insert(move(2.0));
    ASSERT_GT(run_to_done(), 0);
    NC_Plan_Stop(&mq, 500, 5e3);
    cycle();
    EXPECT_TRUE(mq.done);
    EXPECT_EQ(mq.v_out, 0.0);
}

TEST_F(MQPlanTest, CurrentVelocityCommandStartsFromTheGivenVelocity)
{
    MQ_CmdData c = move(10.0);
    c.type = MQ_Move_CurVel;
    c.v0 = 20.0;
    insert(c);
    cycle();
    EXPECT_NEAR(mq.v_out, 20.0, 0.01);
    EXPECT_GT(run_to_done(), 0);
    EXPECT_NEAR(travelled, 10.0, 1e-6);
}

TEST_F(MQPlanTest, BadOverrideHoldsTheMoveAndDoesNotPoisonTheFeed)
{
    insert(move(50.0, 50));
    for (int i = 0; i < 100; ++i) {
        cycle(1.0);
    }
    double s = mq.s_out;
    for (double ovr : {std::nan(""), double(INFINITY), -2.0}) {
        for (int i = 0; i < 300; ++i) {
            cycle(ovr);
            ASSERT_TRUE(std::isfinite(mq.feed.average)) << ovr;
            ASSERT_GE(mq.s_out, s) << ovr;  // never backwards
            s = mq.s_out;
        }
        EXPECT_NEAR(mq.v_out, 0.0, 1e-9) << ovr;
        for (int i = 0; i < 50; ++i) {
            cycle(1.0);  // recovers
        }
        EXPECT_GT(mq.v_out, 0.0) << ovr;
        s = mq.s_out;
    }
    EXPECT_GT(run_to_done(1.0), 0);
    EXPECT_NEAR(mq.s_out, 50.0, 1e-6);
}

// A command its planner cannot plan with (values that are no number, limits outside the planners'
// range) drops the velocity and is refused: it never reports done, so nothing waiting on it is told
// it arrived. A stop the planner cannot plan ends at once instead: it is at rest.
TEST_F(MQPlanTest, CommandItCannotPlanIsRefusedAndAStopEndsAtOnce)
{
    const double nan = std::nan("");
    const MQ_CmdData bad[] = {move(nan), move(10, nan), move(10, 100, 1e-300), move(10, 100, 1000, 4.9e-324),
                              move(10, 100, 1000, 1000, 1e-300), move(10, 1e-300)};
    for (const MQ_CmdData &c : bad) {
        insert(move(50.0));
        for (int i = 0; i < 100; ++i) {
            cycle();
        }
        ASSERT_GT(mq.v_out, 1.0);
        insert(c);
        cycle();
        EXPECT_TRUE(mq.refused);
        EXPECT_FALSE(mq.done);
        EXPECT_EQ(mq.v_out, 0.0);
        for (int i = 0; i < 10; ++i) {
            cycle();
        }
        EXPECT_FALSE(mq.done);
        EXPECT_EQ(mq.v_out, 0.0);
        // The next command plans from rest.
        insert(move(1.0));
        EXPECT_FALSE(mq.refused);
        EXPECT_GT(run_to_done(), 0);
    }
    insert(move(50.0));
    for (int i = 0; i < 100; ++i) {
        cycle();
    }
    NC_Plan_Stop(&mq, nan, 1e4);
    cycle();
    EXPECT_TRUE(mq.done);
    EXPECT_FALSE(mq.refused);
    EXPECT_EQ(mq.v_out, 0.0);
}

// An override above 1 scales the velocity by it, the acceleration by its square and the jerk by its
// cube: it is cut to what the axis's limits leave above the command's own, never below 1.
// Under an override above 1 the command runs faster than its own limits, within the axis's; a stop,
// a halt or a slower move that replaces it (with the axis's deceleration and jerk, which leave the
// override no room) starts from the velocity the axis has and brakes within the axis's limits, as a
// scope sees them: acceleration and jerk by finite differences of the velocity of each cycle.
TEST_F(MQPlanTest, OverrideAboveOneKeepsAccelerationAndJerkWithinTheAxisLimits)
{
    struct Case {
        const char *what;
        MQ_CmdData cmd;
        MQ_AxisLimits axis;
        double cap;  // the override in effect
    } cases[] = {
        {"command at the axis's acceleration", move(200.0, 50, 1000, 1000, 1e5), {100, 1000, 1000, 1e5}, 1.0},
        {"a quarter of the acceleration", move(200.0, 40, 250, 250, 1e3), {100, 1000, 1000, 1e5}, 2.0},
        {"a quarter of the acceleration, jerk at the limit", move(200.0, 40, 250, 250, 1e5), {100, 1000, 1000, 1e5},
         1.0},
        {"an eighth of the jerk", move(200.0, 40, 100, 100, 1.25e4), {100, 1000, 1000, 1e5}, 2.0},
        {"velocity limit first", move(200.0, 40, 100, 100, 1e3), {60, 1000, 1000, 1e5}, 1.5},
        {"axis without limits", move(200.0, 40, 100, 100, 1e3), {0, 0, 0, 0}, 2.0},
    };
    enum Replacement { None, Stop, SlowerMove };
    for (const Case &c : cases) {
        for (Replacement r : {None, Stop, SlowerMove}) {
            if (r != None && c.axis.a == 0) {
                continue;  // nothing to hold a replacement to
            }
            MQ_Move_Init(&mq, kT);
            insert(c.cmd);
            double peak_v = 0.0, peak_a = 0.0, peak_j = 0.0, v_1 = 0.0, a_1 = 0.0, s = 0.0;
            int n = 0;
            for (; n < 20000 && !mq.done; ++n) {
                if (n == 1500 && r == Stop) {
                    NC_Plan_Stop(&mq, c.axis.d, c.axis.j);
                }
                if (n == 1500 && r == SlowerMove) {
                    insert(move(200.0 - s, 10, c.axis.a, c.axis.d, c.axis.j));
                }
                MQ_Move_Cycle(&mq, 2.0, c.axis);
                s += mq.v_out * kT;
                const double a = (mq.v_out - v_1) / kT;
                peak_v = std::max(peak_v, std::fabs(mq.v_out));
                peak_a = std::max(peak_a, std::fabs(a));
                if (n > 0) {
                    peak_j = std::max(peak_j, std::fabs(a - a_1) / kT);
                }
                v_1 = mq.v_out;
                a_1 = a;
            }

            EXPECT_TRUE(mq.done) << c.what << " " << r;
            EXPECT_NEAR(peak_v, c.cmd.v * c.cap, 1e-6 * c.cmd.v) << c.what << " " << r;
            if (c.axis.a > 0) {
                EXPECT_LE(peak_a, c.axis.a * (1 + 1e-9)) << c.what << " " << r;
                EXPECT_LE(peak_j, c.axis.j * 1.01) << c.what << " " << r;
            }
            if (r == Stop) {
                // From the cruise at v: at least the distance the axis's deceleration needs.
                const double v = c.cmd.v * c.cap;
                EXPECT_GE(mq.s_out, v * v / (2.0 * c.axis.d)) << c.what;
                EXPECT_LT(n, 1500 + 1000 * (v / c.axis.d + c.axis.d / c.axis.j) + 5) << c.what;
            }
            if (r == SlowerMove) {
                EXPECT_NEAR(s, 200.0, 1e-6) << c.what;
            }
        }
    }
}

// Axis limits lowered under a running command (a parameter write) cut its override; the command goes
// on from the velocity the axis has and brakes to what the new limits allow within its own
// deceleration and jerk, reaching its target all the same.
TEST_F(MQPlanTest, LimitsLoweredUnderARunningCommandAreReachedWithinItsDeceleration)
{
    struct Case {
        const char *what;
        int at;                // cycle of the change
        MQ_AxisLimits before;  // the axis's limits, then lowered to
        MQ_AxisLimits after;
        double ovr;
        double v_end;  // velocity the command settles at
    } cases[] = {
        {"velocity limit below the cruise", 1500, {100, 1000, 1000, 1e5}, {30, 1000, 1000, 1e5}, 1.0, 30.0},
        {"velocity limit while accelerating", 20, {100, 1000, 1000, 1e5}, {30, 1000, 1000, 1e5}, 1.0, 30.0},
        {"acceleration limit under an override of 2", 1500, {100, 1000, 1000, 1e5}, {100, 250, 250, 1e5}, 2.0, 50.0},
    };
    for (const Case &c : cases) {
        MQ_Move_Init(&mq, kT);
        // The override stands at its value before the move starts (while it changes, the change of
        // the time scale adds to the acceleration the plan has).
        for (int n = 0; n < 300; ++n) {
            MQ_Move_Cycle(&mq, c.ovr, c.before);
        }
        insert(move(1000.0, 50, 250, 250, 1e4));
        double s = 0.0, v_1 = 0.0, a_1 = 0.0, peak_a = 0.0, peak_j = 0.0, v_after = 0.0;
        int n = 0;
        for (; n < 40000 && !mq.done; ++n) {
            const MQ_AxisLimits &lim = n < c.at ? c.before : c.after;
            MQ_Move_Cycle(&mq, c.ovr, lim);
            s += mq.v_out * kT;
            const double a = (mq.v_out - v_1) / kT;
            peak_a = std::max(peak_a, std::fabs(a));
            if (n > 0) {
                peak_j = std::max(peak_j, std::fabs(a - a_1) / kT);
            }
            if (n == c.at + 1500) {
                v_after = mq.v_out;
            }
            v_1 = mq.v_out;
            a_1 = a;
        }
        EXPECT_TRUE(mq.done) << c.what;
        EXPECT_NEAR(s, 1000.0, 1e-6) << c.what;
        EXPECT_NEAR(v_after, c.v_end, 1e-6) << c.what;
        // The command's own 250 and 1e4, times the square and cube of an override of at most 2.
        EXPECT_LE(peak_a, 1000.0 * (1 + 1e-9)) << c.what;
        EXPECT_LE(peak_j, 8e4 * 1.01) << c.what;
    }
}

}  // namespace
