#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <vector>

#include "nc/MQ_ItpQueue.h"

namespace {

constexpr double kT = 0.001;
constexpr double kJerk = 1e4;

PmCartesian P(double x, double y, double z = 0.0) { return PmCartesian{x, y, z}; }

MQ_ItpData Line(PmCartesian a, PmCartesian b, double v = 100, double acc = 1000, double dcc = 1000)
{
    MQ_ItpData d{};
    d.type = MQ_Line;
    d.Coords.Line.start = a;
    d.Coords.Line.end = b;
    PM_CartLineInit(&d.Coords.Line);
    d.move.type = MQ_Move_Normal;
    d.move.s = d.Coords.Line.tmag;
    d.move.v = v;
    d.move.a = acc;
    d.move.d = dcc;
    d.move.j = kJerk;
    return d;
}

// Collinear lines along x of the given lengths from the origin, joined smoothly (each junction at the
// segments' velocity until the look-ahead lowers it), the path starting and ending at rest.
struct Path {
    explicit Path(std::vector<double> lengths, double v = 100, double acc = 1000, double dcc = 1000)
    {
        MQ_Itp_Init(&q, kT);
        double x = 0;
        for (size_t i = 0; i < lengths.size(); ++i) {
            MQ_ItpData d = Line(P(x, 0), P(x + lengths[i], 0), v, acc, dcc);
            d.move.v0 = i == 0 ? 0.0 : v;
            d.move.ve = i + 1 == lengths.size() ? 0.0 : v;
            EXPECT_GE(MQ_Itp_Insert(&q, &d), 0);
            x += lengths[i];
        }
        end = x;
    }
    MQ_CmdData &move(int k) { return q.data[(q.rIdx + k) % MQ_ITP_QUEUE_LEN].move; }

    MQ_ItpQueue q{};
    double end = 0;
};

// Runs the queue to its end at the override; the x reached in every cycle.
std::vector<double> Trace(MQ_ItpQueue *q, double feed = 1.0, int limit = 100000)
{
    std::vector<double> xs;
    MQ_Itp_Cycle(q, feed);
    for (int n = 0; n < limit && q->Active; ++n) {
        xs.push_back(q->CurPoint[0]);
        MQ_Itp_Cycle(q, feed);
    }
    xs.push_back(q->CurPoint[0]);
    return xs;
}

// A trace of x along a straight path moves on without a gap or a double step: the distance of one cycle
// changes from cycle to cycle by no more than the acceleration allows, and that change by no more than
// the jerk allows (up to the snap to the end point); it never goes back nor passes the end (beyond the
// planner's resolution of 1e-6).
void ExpectSmooth(const std::vector<double> &xs, double end, double acc)
{
    ASSERT_GT(xs.size(), 3u);
    for (size_t n = 1; n < xs.size(); ++n) {
        ASSERT_GE(xs[n], xs[n - 1] - 1e-6) << std::setprecision(17) << xs[n - 1] << " back at cycle " << n;
        ASSERT_LE(xs[n], end + 1e-6) << "past the end at cycle " << n;
        if (n >= 2) {
            const double dv = (xs[n] - 2 * xs[n - 1] + xs[n - 2]) / kT;
            ASSERT_LE(std::fabs(dv), acc * kT * 1.05 + 1e-6) << "velocity step at cycle " << n;
        }
        if (n >= 3 && n + 1 < xs.size()) {
            const double jk = (xs[n] - 3 * xs[n - 1] + 3 * xs[n - 2] - xs[n - 3]) / (kT * kT * kT);
            ASSERT_LE(std::fabs(jk), kJerk * 1.5) << "jerk at cycle " << n;
        }
    }
    EXPECT_EQ(xs.back(), end);
}

TEST(ItpQueue, RingKeepsOneSlotFree)
{
    MQ_ItpQueue q{};
    MQ_Itp_Init(&q, kT);
    q.rIdx = q.wIdx = 7;  // anywhere in the ring
    EXPECT_EQ(MQ_Itp_GetUsedQ(&q), 0);
    EXPECT_EQ(MQ_Itp_GetIdleQ(&q), 9);
    for (int k = 0; k < 9; ++k) {
        MQ_ItpData d = Line(P(k, 0), P(k + 1, 0));
        EXPECT_EQ(MQ_Itp_Insert(&q, &d), (7 + k) % 10);
    }
    EXPECT_EQ(MQ_Itp_GetUsedQ(&q), 9);
    EXPECT_EQ(MQ_Itp_GetIdleQ(&q), 0);
    const MQ_ItpQueue before = q;
    MQ_ItpData extra = Line(P(9, 0), P(10, 0));
    EXPECT_EQ(MQ_Itp_Insert(&q, &extra), -1);
    EXPECT_EQ(q.wIdx, before.wIdx);
    EXPECT_EQ(q.data[before.wIdx].Coords.Line.end.x, before.data[before.wIdx].Coords.Line.end.x);

    MQ_ItpData last;
    MQ_Itp_GetLastCmd(&q, &last);
    EXPECT_EQ(last.Coords.Line.end.x, 9);  // the newest, in slot 5 behind the wrap
    last.move.ve = 42;
    MQ_Itp_ModLastCmd(&q, &last);
    EXPECT_EQ(q.data[5].move.ve, 42);

    q.CurPoint[0] = 3.5;
    MQ_Itp_Reset(&q);
    EXPECT_EQ(MQ_Itp_GetUsedQ(&q), 0);
    EXPECT_FALSE(q.Active);
    EXPECT_EQ(q.CurPoint[0], 3.5);
}

TEST(ItpQueue, LookaheadLowersJunctionsToWhatTheSegmentsReach)
{
    Path p({10, 1, 0.5});
    MQ_Itp_Lookahead(&p.q);
    EXPECT_NEAR(p.move(0).ve, 21.638, 1e-3);
    EXPECT_NEAR(p.move(2).v0, 13.572, 1e-3);
    EXPECT_EQ(p.move(0).ve, p.move(1).v0);
    EXPECT_EQ(p.move(1).ve, p.move(2).v0);
    EXPECT_EQ(p.move(0).v0, 0.0);
    EXPECT_EQ(p.move(2).ve, 0.0);
    EXPECT_TRUE(p.q.data[p.q.rIdx].lookahead);  // the first one can reach it: its start is final

    // Run: the path follows the junctions without running past any segment's end.
    ExpectSmooth(Trace(&p.q), p.end, 1000);
}

TEST(ItpQueue, LookaheadDoesNotReplanSettledSegments)
{
    Path p({10, 1, 0.5});
    MQ_Itp_Lookahead(&p.q);
    // A settled segment is left alone: a value planted in it survives the next pass.
    p.q.data[p.q.rIdx].move.v0 = 7.0;
    MQ_Itp_Lookahead(&p.q);
    EXPECT_EQ(p.move(0).v0, 7.0);
    // A single queued segment is never planned.
    Path one({0.01});
    one.move(0).v0 = 50;
    MQ_Itp_Lookahead(&one.q);
    EXPECT_EQ(one.move(0).v0, 50);
}

TEST(ItpQueue, UnequalAccelerationAndDecelerationStillEndEverySegmentInTime)
{
    // With a fast acceleration and a slow deceleration, a start velocity planned with the acceleration
    // limit could not be brought down within the segment; the other way round it is only slower.
    struct Case {
        double acc, dcc;
    } cases[] = {{4000, 250}, {250, 4000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "acceleration " << c.acc << " deceleration " << c.dcc);
        Path p({5, 0.4, 0.3}, 100, c.acc, c.dcc);
        MQ_Itp_Lookahead(&p.q);
        ExpectSmooth(Trace(&p.q), p.end, std::max(c.acc, c.dcc));
    }
}

TEST(ItpQueue, ShortenedSegmentHandsItsLowerStartBackToSettledOnes)
{
    // Both segments settled, then the newest is cut short (as a blend trims it): the segment before has
    // to arrive slower, or the short one would run past its end.
    Path p({10, 2});
    MQ_Itp_Lookahead(&p.q);
    MQ_Itp_Lookahead(&p.q);
    MQ_ItpData last;
    MQ_Itp_GetLastCmd(&p.q, &last);
    ASSERT_TRUE(last.lookahead);
    ASSERT_TRUE(p.q.data[p.q.rIdx].lookahead);
    const double before = p.move(0).ve;
    PM_CartLineStretch(&last.Coords.Line, 0.3, 0);
    last.move.s = 0.3;
    last.lookahead = false;
    MQ_Itp_ModLastCmd(&p.q, &last);
    MQ_Itp_Lookahead(&p.q);
    EXPECT_LT(p.move(0).ve, before);
    EXPECT_EQ(p.move(0).ve, p.move(1).v0);
    ExpectSmooth(Trace(&p.q), 10.3, 1000);
}

TEST(ItpQueue, SegmentsFollowInsideTheCycleWithoutGapOrDoubleStep)
{
    // Segments of odd lengths so every junction falls inside a cycle, at full and at reduced override.
    for (double feed : {1.0, 0.5}) {
        SCOPED_TRACE(testing::Message() << "override " << feed);
        Path p({1.00037, 0.50011, 0.73013, 1.20071});
        MQ_Itp_Lookahead(&p.q);
        std::vector<double> xs;
        // Let the override settle before the path starts.
        for (int n = 0; n < 300; ++n) MQ_Move_Cycle(&p.q.stPlan, feed);
        xs = Trace(&p.q, feed);
        ExpectSmooth(xs, p.end, 1000);
    }
}

TEST(ItpQueue, ChainOfShortSegmentsIsConsumedWithinOneCycle)
{
    // One long line, six of 0.005 and a last one: at the junction velocity a cycle covers several short
    // ones.
    Path p({1.0, 0.005, 0.005, 0.005, 0.005, 0.005, 0.005, 1.0});
    MQ_Itp_Lookahead(&p.q);
    ASSERT_GT(p.move(1).v0 * kT, 0.015);
    int most = 0;
    std::vector<double> xs;
    MQ_Itp_Cycle(&p.q, 1.0);
    while (p.q.Active) {
        xs.push_back(p.q.CurPoint[0]);
        const int r = p.q.rIdx;
        MQ_Itp_Cycle(&p.q, 1.0);
        most = std::max(most, (p.q.rIdx - r + MQ_ITP_QUEUE_LEN) % MQ_ITP_QUEUE_LEN);
    }
    xs.push_back(p.q.CurPoint[0]);
    EXPECT_GE(most, 3);
    ExpectSmooth(xs, p.end, 1000);
}

TEST(ItpQueue, EmptySegmentPassesWithoutTime)
{
    // An arc without length between two lines (a corner reached at rest) and one in the middle of a
    // straight run: neither holds the path up nor moves the point anywhere else.
    Path p({1.0, 1.0});
    MQ_ItpData second = p.q.data[(p.q.rIdx + 1) % MQ_ITP_QUEUE_LEN];
    p.q.wIdx = (p.q.rIdx + 1) % MQ_ITP_QUEUE_LEN;
    MQ_ItpData empty{};
    empty.type = MQ_Circle;
    empty.Coords.Circle.start = empty.Coords.Circle.end = empty.Coords.Circle.center = P(1, 0);
    empty.move = second.move;
    empty.move.s = 0.0;
    MQ_Itp_Insert(&p.q, &empty);
    MQ_Itp_Insert(&p.q, &second);
    MQ_Itp_Lookahead(&p.q);
    ExpectSmooth(Trace(&p.q), 2.0, 1000);
}

TEST(ItpQueue, SegmentTooShortToStopInComesBackBeforeThePathEnds)
{
    // The second segment is entered at 100 but is only 0.05 long: its planner brakes past its end and
    // comes back to it. The queue ends only then, without a jump of the point.
    Path p({10, 0.05});
    p.move(0).ve = p.move(1).v0 = 100;
    std::vector<double> xs = Trace(&p.q);
    double furthest = 0;
    for (size_t n = 2; n < xs.size(); ++n) {
        furthest = std::max(furthest, xs[n]);
        const double dv = (xs[n] - 2 * xs[n - 1] + xs[n - 2]) / kT;
        ASSERT_LE(std::fabs(dv), 1000 * kT * 1.05 + 1e-6) << "velocity step at cycle " << n;
    }
    EXPECT_GT(furthest, 10.05 + 1.0);
    EXPECT_EQ(xs.back(), 10.05);
}

TEST(ItpQueue, StartsFromRestAndStopsAtTheEnd)
{
    Path p({2.0});
    EXPECT_FALSE(p.q.Active);
    MQ_Itp_Cycle(&p.q, 1.0);
    EXPECT_TRUE(p.q.Active);
    EXPECT_GT(p.q.CurPoint[0], 0.0);
    EXPECT_LT(p.q.CurPoint[0], 1e-3);  // the first cycle of a jerk-limited start
    const std::vector<double> xs = Trace(&p.q);
    EXPECT_FALSE(p.q.Active);
    EXPECT_EQ(p.q.step_move, 0);
    EXPECT_EQ(xs.back(), 2.0);
    // An idle empty queue holds its point.
    MQ_Itp_Cycle(&p.q, 1.0);
    EXPECT_EQ(p.q.CurPoint[0], 2.0);
    EXPECT_FALSE(p.q.Active);
}

TEST(ItpQueue, ResetDropsThePathAtOnce)
{
    Path p({10.0, 10.0});
    MQ_Itp_Lookahead(&p.q);
    for (int n = 0; n < 200; ++n) MQ_Itp_Cycle(&p.q, 1.0);
    ASSERT_TRUE(p.q.Active);
    const double x = p.q.CurPoint[0];
    MQ_Itp_Reset(&p.q);
    EXPECT_FALSE(p.q.Active);
    EXPECT_EQ(p.q.stPlan.v_out, 0.0);
    MQ_Itp_Cycle(&p.q, 1.0);
    EXPECT_EQ(p.q.CurPoint[0], x);
    // A new path starts from rest.
    MQ_ItpData d = Line(P(x, 0), P(x + 1, 0));
    MQ_Itp_Insert(&p.q, &d);
    MQ_Itp_Cycle(&p.q, 1.0);
    EXPECT_LT(p.q.CurPoint[0] - x, 1e-3);
}

}  // namespace
