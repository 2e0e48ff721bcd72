#include <gtest/gtest.h>

#include <cmath>

#include "nc/MQ_ItpQueue.h"
#include "nc/MQ_Plan.h"
#include "nc/PM_Math.h"

namespace {

constexpr double kT = 0.001;

PmCartesian P(double x, double y, double z) { return PmCartesian{x, y, z}; }

MQ_CmdData path_move(double s)
{
    MQ_CmdData c{};
    c.type = MQ_Move_Normal;
    c.s = s;
    c.v = 100;
    c.a = 1000;
    c.d = 1000;
    c.j = 1e4;
    return c;
}

MQ_ItpData line(PmCartesian a, PmCartesian b)
{
    MQ_ItpData d{};
    d.type = MQ_Line;
    d.Coords.Line.start = a;
    d.Coords.Line.end = b;
    PM_CartLineInit(&d.Coords.Line);
    d.move = path_move(d.Coords.Line.tmag);
    return d;
}

// An arc in the x-y plane; the centre is given relative to the start point.
MQ_ItpData arc(PmCartesian a, PmCartesian b, PmCartesian centre_rel, bool clockwise)
{
    MQ_ItpData d{};
    d.type = MQ_Circle;
    PmCartCircle &c = d.Coords.Circle;
    c.start = a;
    c.end = b;
    c.center = P(a.x + centre_rel.x, a.y + centre_rel.y, a.z + centre_rel.z);
    c.normal = P(0, 0, clockwise ? -1 : 1);
    c.turn = clockwise ? -1 : 0;
    PM_CircleInit(&c);
    d.move = path_move(c.arc_length);
    return d;
}

// A channel queue with one segment at its read index, started as the channel cycle starts a segment.
struct RunningSegment {
    explicit RunningSegment(const MQ_ItpData &seg, int slot = 3)
    {
        MQ_Itp_Init(&q, kT);
        q.rIdx = slot;
        q.wIdx = (slot + 1) % MQ_ITP_QUEUE_LEN;
        q.data[slot] = seg;
        q.stPlan.state = 1;
        q.stPlan.data = seg.move;
        q.stPlan.done = false;
    }
    void cycle() { MQ_ItpMove_Pos(&q, 1.0); }
    PmCartesian point() const { return P(q.CurPoint[0], q.CurPoint[1], q.CurPoint[2]); }

    MQ_ItpQueue q{};
};

void expect_near(PmCartesian got, PmCartesian want, double tol, int n)
{
    EXPECT_NEAR(got.x, want.x, tol) << "cycle " << n;
    EXPECT_NEAR(got.y, want.y, tol) << "cycle " << n;
    EXPECT_NEAR(got.z, want.z, tol) << "cycle " << n;
}

TEST(ItpMovePos, LinePointIsAtThePathLengthReached)
{
    const PmCartesian a = P(1, 2, 3), b = P(7, 10, 3);  // length 10
    RunningSegment r(line(a, b));
    int n = 0;
    for (; n < 100000; ++n) {
        r.cycle();
        if (r.q.stPlan.done) {
            break;
        }
        const double f = r.q.stPlan.s_out / 10.0;
        ASSERT_GT(f, 0.0);
        ASSERT_LE(r.q.stPlan.s_out, 10.0 + 1e-6);  // the cycle planner resolves the length to 1e-6
        expect_near(r.point(), P(a.x + 6 * f, a.y + 8 * f, a.z), 1e-9, n);
    }
    ASSERT_TRUE(r.q.stPlan.done);
    EXPECT_NEAR(r.q.stPlan.s_out, 10.0, 1e-6);
}

TEST(ItpMovePos, ArcPointIsAtTheAngleOfThePathLength)
{
    // Quarter arcs of radius 5 about (1, 1, 2), counter-clockwise and clockwise.
    struct Case {
        bool clockwise;
        PmCartesian end;
        double ysign;
    } cases[] = {{false, P(1, 6, 2), 1.0}, {true, P(1, -4, 2), -1.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clockwise ? "clockwise" : "counter-clockwise");
        RunningSegment r(arc(P(6, 1, 2), c.end, P(-5, 0, 0), c.clockwise));
        const double len = 5 * M_PI / 2;
        ASSERT_NEAR(r.q.stPlan.data.s, len, 1e-12);
        int n = 0;
        for (; n < 100000; ++n) {
            r.cycle();
            if (r.q.stPlan.done) {
                break;
            }
            const double th = r.q.stPlan.s_out / 5.0;
            expect_near(r.point(), P(1 + 5 * std::cos(th), 1 + c.ysign * 5 * std::sin(th), 2), 1e-9, n);
        }
        ASSERT_TRUE(r.q.stPlan.done);
        EXPECT_NEAR(r.q.stPlan.s_out, len, 1e-6);
    }
}

TEST(ItpMovePos, FinishedSegmentGivesExactlyItsEndPoint)
{
    // End points that the direction or angle times the length would only reach up to rounding.
    const MQ_ItpData segs[] = {
        line(P(0.1, 0.2, 0.3), P(1.7, -2.9, 0.45)),
        arc(P(0.3, 0.1, 0), P(-0.1, 0.3, 0), P(-0.3, -0.1, 0), false),
        line(P(0.1, 0.2, 0.3), P(0.1, 0.2, 0.3 + 5e-7)),  // shorter than the planner resolves: done at once
    };
    for (const MQ_ItpData &seg : segs) {
        RunningSegment r(seg);
        const PmCartesian end = seg.type == MQ_Circle ? seg.Coords.Circle.end : seg.Coords.Line.end;
        int n = 0;
        while (!r.q.stPlan.done && n < 100000) {
            r.cycle();
            ++n;
        }
        ASSERT_TRUE(r.q.stPlan.done) << "segment type " << seg.type;
        for (int k = 0; k < 2; ++k) {  // the cycle it ends in and an idle cycle after it
            EXPECT_EQ(r.q.CurPoint[0], end.x);
            EXPECT_EQ(r.q.CurPoint[1], end.y);
            EXPECT_EQ(r.q.CurPoint[2], end.z);
            r.cycle();
        }
    }
}

}  // namespace
