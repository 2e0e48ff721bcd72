#include "nc/Plan_Solve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "nc/tests/plan_test_support.h"

namespace {

struct Limits {
    double J, am, dm, vm;
};

using SolveFn = void (*)(double, double, double, double, double, double, double, double, double,
                         Plan_MoveData *, bool);

double bounded_length(bool sine, double a0, double v0, double ve, const Limits &l)
{
    Plan_MoveData r;
    (sine ? sin_get_a0_v0_ve_am : s_get_a0_v0_ve_am)(a0, v0, ve, l.J, l.am, l.dm, 0.0, &r);
    return r.s;
}

double cruise_threshold(bool sine, double a0, double v0, double ve, const Limits &l)
{
    return bounded_length(sine, a0, v0, l.vm, l) + bounded_length(sine, 0.0, l.vm, ve, l);
}

class PlanSolveShapes : public ::testing::TestWithParam<bool> {
  protected:
    bool sine() const { return GetParam(); }
    SolveFn solver() const { return sine() ? sin_get_a0_v0_ve_s : s_get_a0_v0_ve_s; }
    PlanTrace trace(const Plan_MoveData &r, double x0, double v0, double a0) const
    {
        return plan_trace(r, sine(), x0, v0, a0);
    }
    // The sine ramps take pi to eight digits: velocities carry a relative error of about 2e-8, positions
    // that error over the duration of the move.
    double vtol(double v) const { return (sine() ? 1e-7 : 1e-9) * std::max(1.0, std::fabs(v)); }
    double xtol(double dist) const { return 1e-6 + (sine() ? 5e-8 * std::fabs(dist) : 0.0); }
};

TEST_P(PlanSolveShapes, JustAboveTheCruiseDistanceCruisesForTheRest)
{
    const Limits l{20, 4, -3, 2};
    const double s_max = cruise_threshold(sine(), 0.0, 0.5, 0.0, l);
    Plan_MoveData r;
    solver()(0.0, 0.5, 0.0, l.J, l.am, l.dm, l.vm, 1.0, 1.0 + s_max + 0.01, &r, false);
    EXPECT_EQ(r.length, 8);
    EXPECT_DOUBLE_EQ(r.s, 1.0 + s_max + 0.01);
    EXPECT_NEAR(r.t_index[4], 0.01 / l.vm, 1e-12);
    EXPECT_EQ(r.v_index[4], l.vm);
    const PlanTrace tr = trace(r, 1.0, 0.5, 0.0);
    EXPECT_NEAR(tr.x, r.s, xtol(r.s) / 10);
    EXPECT_NEAR(tr.v, 0.0, vtol(l.vm));
}

TEST_P(PlanSolveShapes, ExactlyAtTheCruiseDistanceSearchesThePeakNearVm)
{
    const Limits l{20, 4, -3, 2};
    const double s_max = cruise_threshold(sine(), 0.0, 0.5, 0.0, l);
    Plan_MoveData r;
    solver()(0.0, 0.5, 0.0, l.J, l.am, l.dm, l.vm, 0.0, s_max, &r, false);
    EXPECT_EQ(r.length, 8);
    EXPECT_EQ(r.t_index[4], 0.0);
    EXPECT_NEAR(r.v_index[4], l.vm, 1e-5);
    EXPECT_LE(r.v_index[4], l.vm);
    EXPECT_EQ(r.s, s_max);
    EXPECT_NEAR(trace(r, 0.0, 0.5, 0.0).x, s_max, 1e-6);
}

TEST_P(PlanSolveShapes, StopWithRoomToSpareRestsForever)
{
    // ve = 0 and vm = 0: decelerate to rest, then a rest phase of 1e20 s
    const Limits l{50, 5, -5, 0};
    const double stop = bounded_length(sine(), 1.0, 3.0, 0.0, l);
    Plan_MoveData r;
    solver()(1.0, 3.0, 0.0, l.J, l.am, l.dm, 0.0, 0.0, stop + 1.0, &r, true);
    EXPECT_EQ(r.length, 8);
    EXPECT_EQ(r.t_index[4], 1e20);
    EXPECT_EQ(r.v_index[4], 0.0);
    EXPECT_EQ(r.s, stop + 1.0);
    EXPECT_NEAR(r.x_index[3], stop, 1e-12);
    EXPECT_NEAR(r.v_index[3], 0.0, 1e-12);
}

TEST_P(PlanSolveShapes, ShortStopRaisesTheJerkAndStopsWithinTheDistance)
{
    const Limits l{10, 2, -2, 0};
    const double stop = bounded_length(sine(), 0.0, 2.0, 0.0, l);
    const double dist = stop / 2;
    Plan_MoveData r;
    solver()(0.0, 2.0, 0.0, l.J, l.am, l.dm, 0.0, 3.0, 3.0 + dist, &r, true);
    EXPECT_EQ(r.length, 3);
    EXPECT_GT(std::fabs(r.j_index[0]), l.J);
    EXPECT_NEAR(r.s, 3.0 + dist, 1e-6);
    const PlanTrace tr = trace(r, 3.0, 2.0, 0.0);
    EXPECT_NEAR(tr.x, 3.0 + dist, 1e-6);
    EXPECT_NEAR(tr.v, 0.0, vtol(2.0));
    EXPECT_NEAR(tr.a, 0.0, 1e-6);
    // the acceleration bound gives way to the distance
    EXPECT_LT(tr.a_min, l.dm);
}

TEST_P(PlanSolveShapes, UnreachableEndVelocityEndsAtTheReachableOne)
{
    // needs more than 0.2 to reach 2 from rest: not a stop, so it ends slower, exactly at the target
    const Limits l{10, 2, -2, 3};
    ASSERT_GT(bounded_length(sine(), 0.0, 0.0, 2.0, l), 0.5);
    Plan_MoveData r;
    solver()(0.0, 0.0, 2.0, l.J, l.am, l.dm, l.vm, 0.0, 0.5, &r, false);
    EXPECT_EQ(r.length, 4);
    const double ve_reached = r.v_index[3];
    EXPECT_GT(ve_reached, 0.1);
    EXPECT_LT(ve_reached, 2.0);
    EXPECT_NEAR(r.s, 0.5, 1e-6);
    EXPECT_NEAR(bounded_length(sine(), 0.0, 0.0, ve_reached, l), 0.5, 1e-6);
    // the same for a move that cannot slow down enough
    solver()(0.0, 2.0, 0.0, l.J, l.am, l.dm, l.vm, 0.0, 0.5, &r, false);
    EXPECT_EQ(r.length, 4);
    EXPECT_GT(r.v_index[3], 0.0);
    EXPECT_LT(r.v_index[3], 2.0);
    EXPECT_NEAR(trace(r, 0.0, 2.0, 0.0).x, 0.5, 1e-6);
}

TEST_P(PlanSolveShapes, StartAccelerationThatCannotSettleRaisesTheJerk)
{
    // a0 = 5 needs 0.5 s and a long way to come back to 0 with J = 10; the distance is far shorter
    const Limits l{10, 5, -5, 100};
    Plan_MoveData r;
    solver()(5.0, 1.0, 1.0, l.J, l.am, l.dm, l.vm, 0.0, 0.1, &r, false);
    EXPECT_EQ(r.length, 3);
    EXPECT_GT(std::fabs(r.j_index[0]), l.J);
    EXPECT_NEAR(trace(r, 0.0, 1.0, 5.0).x, 0.1, 1e-6);
}

TEST_P(PlanSolveShapes, UnusableLimitsReturnAnEmptyProfile)
{
    const double nan = std::nan("");
    const double inf = INFINITY;
    const Limits cases[] = {{0, 1, -1, 1}, {-1, 1, -1, 1}, {nan, 1, -1, 1}, {inf, 1, -1, 1},
                            {1, 0, -1, 1}, {1, 1, 0, 1},   {1, nan, -1, 1}, {1, 1, nan, 1}};
    for (const Limits &l : cases) {
        for (bool isbreak : {false, true}) {
            Plan_MoveData r;
            solver()(0.5, 1.0, 0.0, l.J, l.am, l.dm, l.vm, 2.0, 3.0, &r, isbreak);
            SCOPED_TRACE(::testing::Message() << "J " << l.J << " am " << l.am << " dm " << l.dm);
            EXPECT_EQ(r.length, 2);
            EXPECT_EQ(r.s, 2.0);
            for (int k = 0; k < PLAN_SEGMENTS; ++k) {
                EXPECT_EQ(r.t_index[k], 0.0);
                EXPECT_EQ(r.j_index[k], 0.0);
            }
            EXPECT_EQ(r.v_index[1], 1.0);
        }
    }
}

TEST_P(PlanSolveShapes, DegenerateDistancesReturn)
{
    // no distance at all, or a negative one, while moving: every search gives up after its bound
    for (double dist : {0.0, -1.0, 1e-300}) {
        for (bool isbreak : {false, true}) {
            Plan_MoveData r;
            solver()(0.0, 2.0, 0.0, 10, 1, -1, 2, 0.0, dist, &r, isbreak);
            EXPECT_TRUE(r.length == 3 || r.length == 4 || r.length == 8) << dist;
        }
    }
    Plan_MoveData r;
    solver()(0.0, 2.0, std::nan(""), 10, 1, -1, 2, 0.0, 1.0, &r, true);
    solver()(0.0, 2.0, 0.0, 10, 1, -1, 2, 0.0, std::nan(""), &r, true);
    solver()(0.0, 2.0, 0.0, 10, 1, -1, 2, 0.0, INFINITY, &r, false);
}

struct GridMove {
    Limits l;
    double a0, v0, ve, dist;
    bool isbreak;
};

// Distances from 1e-4 to 100 over four sets of limits, start and end velocities of 0, 30 % and 100 % of
// vm, start accelerations of 0 and half of either bound, with and without stop mode.
std::vector<GridMove> grid(bool with_start_acceleration)
{
    const Limits limits[] = {{10, 1, -1, 1}, {1e4, 1000, -500, 100}, {5, 2, -3, 0.5}, {200, 3, -3, 1.5}};
    std::vector<GridMove> moves;
    for (const Limits &l : limits) {
        for (double dist : {1e-4, 1e-3, 0.01, 0.1, 0.5, 1.0, 10.0, 100.0}) {
            for (double f0 : {0.0, 0.3, 1.0}) {
                for (double fe : {0.0, 0.3, 1.0}) {
                    for (double a0 : {0.0, 0.5 * l.am, 0.5 * l.dm}) {
                        if ((a0 != 0.0 && !with_start_acceleration) || (f0 == 1.0 && a0 > 0.0)) {
                            continue;  // at the limit and still accelerating: no profile can keep to vm
                        }
                        for (bool isbreak : {false, true}) {
                            moves.push_back({l, a0, f0 * l.vm, fe * l.vm, dist, isbreak});
                        }
                    }
                }
            }
        }
    }
    return moves;
}

// Over the grid the profile ends at the target within 1e-6 with acceleration 0, keeps to the velocity
// limit and to the acceleration bounds. Moves whose end velocity cannot be reached end at the reachable
// one (length 4); a move that cannot fit its distance raises the jerk and leaves the bounds (length 3).
TEST_P(PlanSolveShapes, GridOfMovesKeepsTheLimits)
{
    // Starting from an acceleration, the sine ramps (pi to eight digits) leave a residual acceleration of
    // about 2e-8 * a0 that drifts over a long cruise; the sine grid therefore starts at acceleration 0.
    std::vector<int> layouts(9, 0);
    for (const GridMove &m : grid(!sine())) {
        const Limits &l = m.l;
        const double x0 = -3.0;
        Plan_MoveData r;
        solver()(m.a0, m.v0, m.ve, l.J, l.am, l.dm, l.vm, x0, x0 + m.dist, &r, m.isbreak);
        SCOPED_TRACE(::testing::Message()
                     << "vm " << l.vm << " dist " << m.dist << " a0 " << m.a0 << " v0 " << m.v0 << " ve "
                     << m.ve << " isbreak " << m.isbreak << " length " << r.length);
        ASSERT_TRUE(r.length == 3 || r.length == 4 || r.length == 8);
        layouts[r.length]++;
        const PlanTrace tr = trace(r, x0, m.v0, m.a0);
        EXPECT_GE(tr.t_min, 0.0);
        EXPECT_NEAR(tr.x, x0 + m.dist, xtol(m.dist));
        EXPECT_NEAR(tr.a, 0.0, 1e-6 * l.am);
        EXPECT_LE(tr.v_max, l.vm + vtol(l.vm));
        if (r.length != 4) {
            EXPECT_NEAR(tr.v, m.ve, 1e-6 * l.vm);
        }
        if (r.length != 3) {
            EXPECT_LE(tr.a_max, std::max(l.am, m.a0) * (1 + 1e-9));
            EXPECT_GE(tr.a_min, std::min(l.dm, m.a0) * (1 + 1e-9));
        }
    }
    EXPECT_GT(layouts[8], 0);
    EXPECT_GT(layouts[4], 0);
    EXPECT_GT(layouts[3], 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, PlanSolveShapes, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) {
                             return i.param ? "Sine" : "ConstJerk";
                         });

}  // namespace
