/*
 * Drives motion profiles through sPlan_init and sPlan_cycle on one Plan_Manage object and checks
 * the tables, the state after a cycle and the distance handed out. sPlan_init turns limits and a
 * start state into breakpoint tables. Repeated sPlan_cycle calls advance p.t by the period times
 * the feed, leave the motion state in cur_s, cur_v and cur_a, and put the cycle's step into v_ds
 * as a velocity. A return of 1 ends the plan, and later calls stay there. The last two tests cover
 * refused input and the range of limits that must give finite tables.
 */
#include "nc/Plan_Cycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kT = 0.001;

// The extremes are samples taken at the end of each cycle, so a peak between two cycles is missed
// by up to one cycle of jerk.
struct PlanRun {
    int cycles = 0;        // cycles up to and including the first that reports 1
    double travelled = 0;  // sum of v_ds * T
    double a_min = 1e300, a_max = -1e300;
    double v_abs_max = 0;
    double largest_v_step = 0;
};

// If no cycle reports 1, the loop leaves cycles at limit + 1, so a test can tell a plan that never
// ends from one that ends in the last allowed cycle.
PlanRun run_to_end(Plan_Manage &p, double feed = 1.0, int limit = 1000000)
{
    PlanRun r;
    double v_prev = p.cur_v;
    for (r.cycles = 1; r.cycles <= limit; ++r.cycles) {
        const int done = sPlan_cycle(&p, feed);
        // v_ds is distance per real period, so it is multiplied by the unscaled T at any feed. In
        // the first cycle the product also holds the carried ds.
        r.travelled += p.v_ds * p.T;
        r.a_min = std::min(r.a_min, p.cur_a);
        r.a_max = std::max(r.a_max, p.cur_a);
        r.v_abs_max = std::max(r.v_abs_max, std::fabs(p.cur_v));
        r.largest_v_step = std::max(r.largest_v_step, std::fabs(p.cur_v - v_prev));
        v_prev = p.cur_v;
        if (done) {
            break;
        }
    }
    return r;
}

Plan_Manage fresh() { return Plan_Manage{}; }

// A move of 10 from rest, 50 cycles in: still accelerating.
Plan_Manage move_under_way()
{
    // The jerk ramp of this move lasts about 0.079 s, so after 0.05 s the acceleration is 1e4 *
    // 0.05 = 500, the velocity 12.5 and the position about 0.208. Tests that hold or replace the
    // plan thus start from a state that is clearly not zero.
    Plan_Manage p = fresh();
    sPlan_init(&p, S_CURVE, 0, 0, 0, 100, 1000, 1000, 1e4, 10, kT, 0.0, 0.0);
    for (int i = 0; i < 50; ++i) {
        sPlan_cycle(&p, 1.0);
    }
    return p;
}

// The fields stand in the order in which sPlan_init takes them, apart from the period, which goes
// between s and ds; the table rows rely on that order.
struct MoveCase {
    VEL_TYPE type;
    double a0, v0, ve, v, a, d, j, s, ds;
};

class PlanCycleMoves : public ::testing::TestWithParam<MoveCase> {};

// The position steps of all cycles add up to the distance (plus the first cycle's ds), and the move
// ends at its end velocity without exceeding the velocity limit.
TEST_P(PlanCycleMoves, StepsAddUpToTheDistance)
{
    const MoveCase c = GetParam();
    Plan_Manage p = fresh();
    sPlan_init(&p, c.type, c.a0, c.v0, c.ve, c.v, c.a, c.d, c.j, c.s, kT, c.ds, 0.0);
    EXPECT_EQ(p.len_para, 10);
    EXPECT_TRUE(p.first);
    const PlanRun r = run_to_end(p);
    ASSERT_LE(r.cycles, 1000000);
    // The carried ds is handed out through v_ds but is not part of the plan's own position: with s
    // = 20 and ds = 0.01 the steps add up to 20.01 while cur_s ends at 20.
    EXPECT_NEAR(r.travelled, c.s + c.ds, 1e-6 * std::max(1.0, std::fabs(c.s)));
    EXPECT_NEAR(p.cur_s, c.s, 1e-6 * std::max(1.0, std::fabs(c.s)));
    EXPECT_NEAR(p.cur_v, c.ve, 1e-6 * std::max(1.0, c.v));
    EXPECT_NEAR(p.s_rem, 0.0, 1e-6 * std::max(1.0, std::fabs(c.s)));
    EXPECT_LE(r.v_abs_max, c.v * (1 + 1e-7));
    // finished plans stay at their last breakpoint
    const double s_end = p.cur_s;
    EXPECT_EQ(sPlan_cycle(&p, 1.0), 1);
    EXPECT_EQ(p.cur_s, s_end);
    EXPECT_EQ(p.cur_s, p.s_para[p.len_para - 1]);
    EXPECT_EQ(p.v_ds, 0.0);
    EXPECT_EQ(p.t_rem, 0.0);
}

// The rows differ in which limits they reach. The first needs 10 to reach 100 and 10 to stop, so
// it cruises; the last, over 0.001, peaks near velocity 0.136 and is over in about 15 cycles. The
// sine row over -3 starts at +10 and has to end at +5, so it reverses on the way.
INSTANTIATE_TEST_SUITE_P(Table, PlanCycleMoves,
                         ::testing::Values(MoveCase{S_CURVE, 0, 0, 0, 100, 1000, 1000, 1e4, 50, 0},
                                           MoveCase{S_CURVE, 0, 0, 0, 100, 1000, 1000, 1e4, -50, 0},
                                           MoveCase{S_CURVE, 200, 30, 10, 100, 1000, 500, 1e4, 20, 0.01},
                                           MoveCase{S_CURVE, -100, -20, 0, 60, 800, 1200, 5e3, -7.5, 0},
                                           MoveCase{SIN_CURVE, 0, 0, 0, 100, 1000, 1000, 1e4, 50, 0},
                                           MoveCase{SIN_CURVE, 0, 10, 5, 100, 1000, 400, 2e4, -3, 0.002},
                                           MoveCase{S_CURVE, 0, 0, 0, 20, 500, 500, 1e4, 0.001, 0}));

TEST(PlanCycle, FirstCycleGivesTheStateOneScaledPeriodIn)
{
    const double j = 1e4;
    for (double feed : {1.0, 0.5}) {
        Plan_Manage p = fresh();
        sPlan_init(&p, S_CURVE, 0, 0, 0, 100, 1000, 1000, j, 10, kT, 0.0, 0.0);
        EXPECT_EQ(sPlan_cycle(&p, feed), 0);
        // At feed 0.5 this is 0.0005, which gives acceleration 5 and velocity 0.00125. The feed
        // scales only the plan's time; v_ds is still the step divided by the full period.
        const double t = kT * feed;  // inside the first jerk ramp
        EXPECT_DOUBLE_EQ(p.t, t);
        EXPECT_DOUBLE_EQ(p.cur_a, j * t);
        EXPECT_DOUBLE_EQ(p.cur_v, j * t * t / 2);
        EXPECT_DOUBLE_EQ(p.cur_s, j * t * t * t / 6);
        EXPECT_DOUBLE_EQ(p.v_ds, p.cur_s / kT);
        EXPECT_FALSE(p.first);
    }
}

TEST(PlanCycle, FirstStepIncludesTheCarriedDistanceAndStartOffset)
{
    Plan_Manage p = fresh();
    sPlan_init(&p, S_CURVE, 0, 0, 0, 100, 1000, 1000, 1e4, 10, kT, 0.003, 0.0004);
    // The last argument sets the plan's clock back, so the first cycle reaches only 0.001 - 0.0004
    // = 0.0006 into the profile.
    EXPECT_DOUBLE_EQ(p.t, -0.0004);
    sPlan_cycle(&p, 1.0);
    EXPECT_NEAR(p.t, 0.0006, 1e-15);
    EXPECT_DOUBLE_EQ(p.v_ds, (0.003 + p.cur_s) / kT);
    const double s1 = p.cur_s;
    sPlan_cycle(&p, 1.0);
    // The carried 0.003 is paid out once; from the second cycle on the step is the plain
    // difference of two positions.
    EXPECT_DOUBLE_EQ(p.v_ds, (p.cur_s - s1) / kT);
}

TEST(PlanCycle, HalfFeedDoublesTheCyclesAndReportsRealTime)
{
    Plan_Manage p = fresh();
    sPlan_init(&p, S_CURVE, 0, 0, 0, 100, 1000, 1000, 1e4, 5, kT, 0.0, 0.0);
    const double t_end = p.t_para[p.len_para - 1];
    const int full = run_to_end(p, 1.0).cycles;
    // The finished object is planned again without being cleared, so sPlan_init has to restart the
    // clock and the state itself.
    sPlan_init(&p, S_CURVE, 0, 0, 0, 100, 1000, 1000, 1e4, 5, kT, 0.0, 0.0);
    sPlan_cycle(&p, 0.5);
    // t_rem is plan time divided by the feed, that is, the real time until the end if the feed
    // stays as it is.
    EXPECT_NEAR(p.t_rem, (t_end - 0.0005) / 0.5, 1e-12);
    const int half = 1 + run_to_end(p, 0.5).cycles;
    // The profile lasts about 0.252 s, hence about 252 cycles against 504. The margin of 2 allows
    // for the last cycle, which is usually only partly used.
    EXPECT_NEAR(half, 2 * full, 2);
}

TEST(PlanCycle, NoDistanceFromRestIsAnEmptyProfile)
{
    Plan_Manage p = fresh();
    sPlan_init(&p, S_CURVE, 0, 0, 0, 100, 1000, 1000, 1e4, 0.0, kT, 0.0, 0.0);
    EXPECT_NEAR(p.s_para[p.len_para - 1], 0.0, 1e-6);
    const PlanRun r = run_to_end(p);
    EXPECT_LT(r.cycles, 100);
    EXPECT_NEAR(r.travelled, 0.0, 1e-6);
}

TEST(PlanCycle, NegativeMoveUsesDecelerationToSpeedUpAndAccelerationToSlowDown)
{
    // a bounds acceleration towards positive values, d towards negative ones, in either direction
    Plan_Manage p = fresh();
    // The bounds are held for about 0.49 s at -100 and 0.085 s at 400, far longer than a cycle, so
    // the sampled extremes meet them exactly.
    sPlan_init(&p, S_CURVE, 0, 0, 0, 50, 400, 100, 1e4, -100, kT, 0.0, 0.0);
    const PlanRun r = run_to_end(p);
    EXPECT_NEAR(r.a_min, -100, 1e-6);
    EXPECT_NEAR(r.a_max, 400, 1e-6);
    EXPECT_NEAR(p.cur_s, -100, 1e-6);
}

TEST(PlanCycle, StopModeAtRestFinishesWithoutMoving)
{
    Plan_Manage p = fresh();
    p.cur_v = 0.0;
    p.cur_a = 0.0;
    p.stop_s = true;
    // The 0.5 still to go is not travelled: in stop mode the distance is no target, and a plan
    // already at rest is done in its first cycle.
    sPlan_init(&p, S_CURVE, 0, 0, 0, 0, 100, 100, 1e3, 0.5, kT, 0.0, 0.0);
    EXPECT_EQ(sPlan_cycle(&p, 1.0), 1);
    EXPECT_EQ(p.cur_s, 0.0);
    EXPECT_EQ(p.v_ds, 0.0);
}

TEST(PlanCycle, StopDeceleratesToRestAndFinishes)
{
    // moving at 20 with 5 left: decelerate, then the endless rest phase is ended by the rest criterion
    Plan_Manage p = fresh();
    p.cur_v = 20;
    p.stop_s = true;
    sPlan_init(&p, S_CURVE, 0, 20, 0, 0, 200, 200, 2e3, 5, kT, 0.0, 0.0);
    // Time alone would never end this plan. With jerk 2e3 the velocity 20 is gone after two ramps
    // of 0.1 s that just touch -200, after a distance of 2, and from then on only the rest
    // criterion can report 1.
    EXPECT_EQ(p.t_para[5] - p.t_para[4], 1e20);
    const PlanRun r = run_to_end(p);
    EXPECT_LT(r.cycles, 1000);
    EXPECT_EQ(p.cur_v, 0.0);
    EXPECT_EQ(p.cur_a, 0.0);
    EXPECT_LT(p.cur_s, 5.0);
    EXPECT_NEAR(r.a_min, -200, 2.0 + 1e-9);  // within one cycle of jerk of the bound
}

TEST(PlanCycle, ConstantAccelerationTypeFinishesAtOnce)
{
    Plan_Manage p = fresh();
    sPlan_init(&p, T_CURVE, 0, 0, 0, 100, 1000, 1000, 1e4, 10, kT, 0.0, 0.0);
    // For T_CURVE a return of 1 does not mean that the distance was covered: 10 was asked for and
    // the position stays at 0.
    EXPECT_EQ(sPlan_cycle(&p, 1.0), 1);
    EXPECT_EQ(p.cur_s, 0.0);
}

TEST(PlanCycle, ZeroFeedHoldsAndReportsEndlessTime)
{
    Plan_Manage p = move_under_way();
    const double s = p.cur_s;
    EXPECT_EQ(sPlan_cycle(&p, 0.0), 0);
    EXPECT_EQ(p.cur_s, s);
    // The remaining time cannot be divided by a feed of 0; a finite 1e20 stands for "never".
    EXPECT_EQ(p.t_rem, 1e20);
}

TEST(PlanCycle, NegativeOrNonFiniteFeedHoldsInsteadOfRunningBackwards)
{
    Plan_Manage p = move_under_way();
    const double t = p.t;
    const double s = p.cur_s;
    for (double feed : {-1.0, std::nan(""), double(INFINITY), -double(INFINITY)}) {
        EXPECT_EQ(sPlan_cycle(&p, feed), 0) << feed;
        EXPECT_EQ(p.t, t) << feed;
        EXPECT_EQ(p.cur_s, s) << feed;
        // v_ds must drop to 0 as well, since a step left over from the last good cycle would go on
        // moving whatever follows it.
        EXPECT_EQ(p.v_ds, 0.0) << feed;
    }
    // and the move carries on afterwards
    const PlanRun r = run_to_end(p);
    EXPECT_NEAR(p.cur_s, 10.0, 1e-6);
    // The position before the hold plus the steps after it make the full 10, so the held cycles
    // neither lose nor repeat any distance.
    EXPECT_NEAR(s + r.travelled, 10.0, 1e-6);
}

TEST(PlanCycle, SineShapeTablesMatchTheSolvedProfile)
{
    Plan_Manage p = fresh();
    sPlan_init(&p, SIN_CURVE, 0, 0, 0, 100, 1000, 1000, 1e4, 50, kT, 0.0, 0.0);
    EXPECT_NEAR(p.s_para[9], 50.0, 1e-5);
    EXPECT_NEAR(p.v_para[4], 100.0, 1e-5);
    EXPECT_NEAR(p.a_para[9], 0.0, 1e-6);
    // no bound reached: the peak of two sine ramps changing the velocity by 100
    const PlanRun r = run_to_end(p);
    // A half-sine jerk of peak 1e4 takes A * pi / (2 * 1e4) to build up the acceleration A, and
    // two such ramps change the velocity by A^2 * pi / (2 * 1e4). Set to 100 this gives A of about
    // 798, below the bound of 1000.
    EXPECT_NEAR(r.a_max, std::sqrt(4 * 1e4 * 100 / (2 * M_PI)), 0.1);
}

TEST(PlanCycle, RefusesWhatItCannotPlanWith)
{
    // The denormal is greater than 0, so a test for zero lets it pass, yet dividing an ordinary
    // limit by it overflows to infinity.
    const double nan = std::nan(""), inf = INFINITY, denormal = 4.9e-324;
    struct Case {
        const char *what;
        double a0, v0, v, a, d, j, s, T, dt;
    } cases[] = {
        {"distance no number", 0, 0, 100, 1000, 1000, 1e4, nan, kT, 0},
        {"infinite distance", 0, 0, 100, 1000, 1000, 1e4, inf, kT, 0},
        {"start velocity no number", 0, nan, 100, 1000, 1000, 1e4, 10, kT, 0},
        {"start acceleration infinite", inf, 0, 100, 1000, 1000, 1e4, 10, kT, 0},
        {"period 0", 0, 0, 100, 1000, 1000, 1e4, 10, 0.0, 0},
        {"period no number", 0, 0, 100, 1000, 1000, 1e4, 10, nan, 0},
        {"start offset no number", 0, 0, 100, 1000, 1000, 1e4, 10, kT, nan},
        {"acceleration 1e-300", 0, 0, 100, 1e-300, 1000, 1e4, 10, kT, 0},
        {"deceleration denormal", 0, 0, 100, 1000, denormal, 1e4, 10, kT, 0},
        {"jerk 1e-300", 0, 0, 100, 1000, 1000, 1e-300, 10, kT, 0},
        {"jerk 0", 0, 0, 100, 1000, 1000, 0, 10, kT, 0},
        {"velocity denormal", 0, 0, denormal, 1000, 1000, 1e4, 10, kT, 0},
        {"acceleration below 0", 0, 0, 100, -1000, 1000, 1e4, 10, kT, 0},
    };
    for (const Case &c : cases) {
        // Starting from a plan in motion shows that a refusal also clears the old position,
        // velocity and tables; a fresh object would read 0 anyway.
        Plan_Manage p = move_under_way();
        EXPECT_FALSE(sPlan_init(&p, S_CURVE, c.a0, c.v0, 0, c.v, c.a, c.d, c.j, c.s, c.T, 0.0, c.dt)) << c.what;
        // What is left is a plan from rest over no distance that ends at once.
        EXPECT_EQ(sPlan_cycle(&p, 1.0), 1) << c.what;
        for (double x : {p.cur_s, p.cur_v, p.cur_a, p.v_ds, p.s_rem, p.t_rem}) {
            EXPECT_EQ(x, 0.0) << c.what;
        }
    }
}

// Across the limits the planners take (the smallest, the largest and between), from rest to any
// distance and as stops from a velocity: every plan is a number throughout and ends where it should.
TEST(PlanCycle, EveryPlanWithUsableLimitsEndsWhereItShould)
{
    const double lims[] = {PLAN_LIMIT_MIN, 1e-3, 1.0, 1e3, 1e6, PLAN_ACC_MAX};
    const double jerks[] = {PLAN_LIMIT_MIN, 1e-3, 1.0, 1e3, 1e6, PLAN_JERK_MAX};
    const double vels[] = {PLAN_LIMIT_MIN, 1e-3, 1.0, 100.0, PLAN_VEL_MAX};
    const double dists[] = {1e-5, 1e-3, 1.0, 100.0, 1e5};
    int plans = 0;
    for (double a : lims) {
        for (double j : jerks) {
            for (double v : vels) {
                for (double s : dists) {
                    for (bool stop : {false, true}) {
                        Plan_Manage p = fresh();
                        p.stop_s = stop;
                        // A stop starts at 10 with velocity limit 0 and does not use v; a serves
                        // as both acceleration and deceleration bound.
                        ASSERT_TRUE(sPlan_init(&p, S_CURVE, 0, stop ? 10.0 : 0.0, 0, stop ? 0.0 : v, a, a, j, s, kT,
                                               0.0, 0.0));
                        ++plans;
                        for (int k = 0; k < p.len_para; ++k) {
                            ASSERT_TRUE(std::isfinite(p.t_para[k]) && std::isfinite(p.s_para[k]) &&
                                        std::isfinite(p.v_para[k]) && std::isfinite(p.a_para[k]))
                                << a << " " << j << " " << v << " " << s << " " << stop;
                        }
                        const int last = p.len_para - 1;
                        EXPECT_NEAR(p.v_para[last], 0.0, 1e-6) << a << " " << j << " " << v << " " << s;
                        // A stop is held to its end velocity only, because its braking distance
                        // does not depend on s: from 10 with a bound of 1 it needs at least 50,
                        // even where s is 1e-5.
                        if (!stop) {
                            EXPECT_NEAR(p.s_para[last], s, 1e-6 * std::max(1.0, s))
                                << a << " " << j << " " << v << " " << s;
                        }
                    }
                }
            }
        }
    }
    // 1800 plans; the count shows that no loop was cut short.
    EXPECT_EQ(plans, 6 * 6 * 5 * 5 * 2);
}

}  // namespace
