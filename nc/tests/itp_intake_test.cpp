#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "nc/tests/nc_channel_fixture.h"

namespace {

constexpr double kT = 0.001;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

double Dist(PmCartesian a, PmCartesian b) { return std::hypot(std::hypot(a.x - b.x, a.y - b.y), a.z - b.z); }

// Distance of p from a segment's geometry (a line between its ends, an arc within its sweep).
double DistFrom(const MQ_ItpData &seg, PmCartesian p)
{
    if (seg.type == MQ_Line) {
        const PmCartLine &l = seg.Coords.Line;
        const double t = (p.x - l.start.x) * l.uVec.x + (p.y - l.start.y) * l.uVec.y + (p.z - l.start.z) * l.uVec.z;
        PmCartesian q;
        PM_CartLinePoint(&l, t < 0 ? 0 : (t > l.tmag ? l.tmag : t), &q);
        return Dist(p, q);
    }
    const PmCartCircle &c = seg.Coords.Circle;
    if (!(c.radius > 0)) return Dist(p, c.end);
    const double r2 = c.radius * c.radius;
    const double dx = p.x - c.center.x, dy = p.y - c.center.y, dz = p.z - c.center.z;
    double th = std::atan2((dx * c.rPerp.x + dy * c.rPerp.y + dz * c.rPerp.z) / r2,
                           (dx * c.rTan.x + dy * c.rTan.y + dz * c.rTan.z) / r2);
    if (th < -1e-9) th += 2 * M_PI;
    if (th > c.angle + 1e-9) return std::min(Dist(p, c.start), Dist(p, c.end));
    return std::fabs(std::hypot(std::hypot(dx, dy), dz) - c.radius);
}

// The queued segments, as the path they describe.
std::vector<MQ_ItpData> Segments(ChannelFixture &f)
{
    std::vector<MQ_ItpData> segs;
    for (int k = 0; k < f.used(); ++k) segs.push_back(f.seg(k));
    return segs;
}

// Every traced point lies on the path, and the point moves on by no more than the feed allows.
void ExpectOnPath(const std::vector<PmCartesian> &pts, const std::vector<MQ_ItpData> &segs, double vmax)
{
    for (size_t n = 0; n < pts.size(); ++n) {
        double d = 1e300;
        for (const MQ_ItpData &s : segs) d = std::min(d, DistFrom(s, pts[n]));
        ASSERT_LT(d, 1e-9) << "off the path at cycle " << n << ": " << pts[n].x << ", " << pts[n].y;
        if (n > 0) {
            ASSERT_LE(Dist(pts[n], pts[n - 1]), vmax * kT * (1 + 1e-6)) << "cycle " << n;
        }
    }
}

// Cycles in which the point stands exactly at p.
int CyclesAt(const std::vector<PmCartesian> &pts, PmCartesian p)
{
    int n = 0;
    for (const PmCartesian &q : pts) n += Dist(q, p) < 1e-12 ? 1 : 0;
    return n;
}

TEST(ItpIntake, RightAngleWithCircleBlend)
{
    ChannelFixture f;
    f.corner(ItpCorner_Circle, 0.1);
    ASSERT_EQ(f.line(10, 0, 20), 0);
    ASSERT_EQ(f.line(10, 10, 20), 0);
    f.lookahead();
    ASSERT_EQ(f.used(), 3);

    const double d = 0.1 / (std::sqrt(2.0) - 1.0);  // 0.2414
    const MQ_ItpData &l1 = f.seg(0), &arc = f.seg(1), &l2 = f.seg(2);
    EXPECT_NEAR(l1.Coords.Line.end.x, 9.7586, 1e-4);
    EXPECT_NEAR(l1.Coords.Line.end.x, 10 - d, 1e-12);
    EXPECT_EQ(l1.Coords.Line.end.y, 0.0);
    EXPECT_NEAR(l1.move.s, 10 - d, 1e-12);
    ASSERT_EQ(arc.type, MQ_Circle);
    EXPECT_NEAR(arc.Coords.Circle.radius, 0.2414, 1e-4);
    EXPECT_NEAR(arc.move.s, 0.3792, 1e-4);
    EXPECT_NEAR(arc.Coords.Circle.end.x, 10, 1e-12);
    EXPECT_NEAR(arc.Coords.Circle.end.y, d, 1e-12);
    const double v_arc = std::cbrt(d * d * 10000);  // 8.35, below sqrt(a R) = 15.5
    EXPECT_NEAR(arc.move.v, 8.35, 5e-3);
    EXPECT_NEAR(arc.move.v, v_arc, 1e-9);
    EXPECT_NEAR(l2.Coords.Line.start.y, d, 1e-12);
    EXPECT_NEAR(l2.move.s, 9.7586, 1e-4);
    // Junctions at the arc's velocity; the path starts and ends at rest.
    EXPECT_EQ(l1.move.v0, 0.0);
    EXPECT_NEAR(l1.move.ve, v_arc, 1e-9);
    EXPECT_NEAR(l2.move.v0, v_arc, 1e-9);
    EXPECT_EQ(l2.move.ve, 0.0);

    const std::vector<MQ_ItpData> segs = Segments(f);
    const std::vector<PmCartesian> pts = f.run();
    ExpectOnPath(pts, segs, 20);
    // On the arc the path keeps to the arc's velocity.
    for (size_t n = 1; n < pts.size(); ++n) {
        if (DistFrom(arc, pts[n]) < 1e-9 && DistFrom(arc, pts[n - 1]) < 1e-9 && DistFrom(l1, pts[n - 1]) > 1e-9 &&
            DistFrom(l2, pts[n]) > 1e-9) {
            EXPECT_LE(Dist(pts[n], pts[n - 1]) / kT, v_arc * (1 + 1e-6));
        }
    }
    EXPECT_EQ(pts.back().x, 10.0);
    EXPECT_EQ(pts.back().y, 10.0);
}

TEST(ItpIntake, CornerWithoutBlendingIsReachedAtRest)
{
    ChannelFixture f;
    ASSERT_EQ(f.line(10, 0, 20), 0);
    ASSERT_EQ(f.line(10, 10, 20), 0);
    f.lookahead();
    ASSERT_EQ(f.used(), 2);
    EXPECT_EQ(f.seg(0).Coords.Line.end.x, 10.0);
    EXPECT_EQ(f.seg(0).move.ve, 0.0);
    EXPECT_EQ(f.seg(1).move.v0, 0.0);
    const std::vector<MQ_ItpData> segs = Segments(f);
    const std::vector<PmCartesian> pts = f.run();
    ExpectOnPath(pts, segs, 20);
    // It comes to rest at the corner and leaves it again from rest.
    double slowest = 1e9;
    for (size_t n = 1; n < pts.size(); ++n) {
        if (Dist(pts[n], PmCartesian{10, 0, 0}) < 1e-3) slowest = std::min(slowest, Dist(pts[n], pts[n - 1]) / kT);
    }
    EXPECT_LT(slowest, 0.05);
    EXPECT_LE(CyclesAt(pts, PmCartesian{10, 0, 0}), 1);
}

TEST(ItpIntake, HowTheNextElementJoins)
{
    // First element (0,0) -> (10,0) at 20; then the second element, with the corner settings.
    enum Elem { kLine, kArc };
    struct Case {
        const char *name;
        Elem elem;
        double x, y, i, j;
        bool blend;
        int type;
        int segments;  // queued after the second element
        bool smooth;   // the first keeps its velocity into the next
    } cases[] = {
        {"collinear", kLine, 20, 0, 0, 0, true, ItpCorner_Circle, 2, true},
        {"turn of 15 degrees", kLine, 20, 10 * std::tan(15 * M_PI / 180), 0, 0, true, ItpCorner_Circle, 2, true},
        {"reversal of 170 degrees", kLine, 0, 10 * std::tan(10 * M_PI / 180), 0, 0, true, ItpCorner_Circle, 2,
         false},
        {"right angle, blending off", kLine, 10, 10, 0, 0, false, ItpCorner_Circle, 2, false},
        {"right angle, circle blend", kLine, 10, 10, 0, 0, true, ItpCorner_Circle, 3, true},
        {"right angle, polynome", kLine, 10, 10, 0, 0, true, ItpCorner_Polynome, 3, true},
        {"tangent arc", kArc, 15, 5, 0, 5, true, ItpCorner_Circle, 2, true},
        {"arc at a corner, blending on", kArc, 15, 5, 5, 0, true, ItpCorner_Circle, 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChannelFixture f;
        f.corner(c.type, c.blend ? 0.1 : 0.0);
        ASSERT_EQ(f.line(10, 0, 20), 0);
        ASSERT_EQ(c.elem == kLine ? f.line(c.x, c.y, 20) : f.circle(c.x, c.y, c.i, c.j, false, 20), 0);
        ASSERT_EQ(f.used(), c.segments);
        const MQ_ItpData &last = f.seg(c.segments - 1);
        EXPECT_EQ(f.seg(0).move.ve > 0, c.smooth);
        EXPECT_EQ(last.move.v0 > 0, c.smooth);
        const std::vector<MQ_ItpData> segs = Segments(f);
        f.lookahead();
        const std::vector<PmCartesian> pts = f.run();
        ExpectOnPath(pts, segs, 20);
        const PmCartesian end = last.type == MQ_Circle ? last.Coords.Circle.end : last.Coords.Line.end;
        EXPECT_EQ(pts.back().x, end.x);
        EXPECT_EQ(pts.back().y, end.y);
    }
}

TEST(ItpIntake, PolynomeCornerStopsThePathAtTheCorner)
{
    ChannelFixture f;
    f.corner(ItpCorner_Polynome, 0.1);
    ASSERT_EQ(f.line(10, 0, 20), 0);
    ASSERT_EQ(f.line(10, 10, 20), 0);
    f.lookahead();
    const MQ_ItpData &mid = f.seg(1);
    EXPECT_EQ(mid.type, MQ_Circle);
    EXPECT_EQ(mid.move.s, 0.0);
    EXPECT_EQ(mid.move.v, 0.0);
    EXPECT_EQ(mid.Coords.Circle.end.x, 10.0);  // an empty arc at the corner point
    EXPECT_EQ(f.seg(0).Coords.Line.end.x, 10.0);  // nothing trimmed
    EXPECT_EQ(f.seg(0).move.ve, 0.0);
    EXPECT_EQ(f.seg(2).move.v0, 0.0);
    // The empty arc takes no time: the path leaves the corner in the cycle after it reached it.
    const std::vector<PmCartesian> pts = f.run();
    EXPECT_LE(CyclesAt(pts, PmCartesian{10, 0, 0}), 1);
    EXPECT_EQ(pts.back().y, 10.0);
}

TEST(ItpIntake, StartPointFromTheAxesThenFromTheNewestSegment)
{
    ChannelFixture f;
    f.at(3, 4);
    ASSERT_EQ(f.line(13, 4, 20), 0);
    EXPECT_EQ(f.seg(0).Coords.Line.start.x, 3.0);
    EXPECT_EQ(f.seg(0).Coords.Line.start.y, 4.0);
    EXPECT_EQ(f.ch().CurPoint_1[0], 3.0);  // the reference of the channel's first velocities
    EXPECT_EQ(f.ch().CurPoint_1[1], 4.0);
    f.at(100, 100);  // the axes are not asked again while segments are queued
    ASSERT_EQ(f.line(13, 14, 20), 0);
    EXPECT_EQ(f.seg(1).Coords.Line.start.x, 13.0);
    EXPECT_EQ(f.seg(1).Coords.Line.start.y, 4.0);
    EXPECT_EQ(f.ch().CurPoint_1[0], 3.0);
    // Dropped: a line to where the path already is.
    EXPECT_EQ(f.line(13, 14 + 5e-5, 20), -1);
    EXPECT_EQ(f.used(), 2);
}

TEST(ItpIntake, RelativeCoordinatesAddToThePreviousEnd)
{
    ChannelFixture f;
    f.at(1, 1);
    f.ch().bCoordSizeType = true;
    ASSERT_EQ(f.line(2, 0, 20), 0);
    ASSERT_EQ(f.line(0, 3, 20), 0);
    EXPECT_EQ(f.seg(1).Coords.Line.end.x, 3.0);
    EXPECT_EQ(f.seg(1).Coords.Line.end.y, 4.0);
    // A circle's centre is relative to its start in both modes: a half circle from (3,4) about (3,5).
    ASSERT_EQ(f.circle(0, 2, 0, 1, false, 20), 0);
    EXPECT_EQ(f.seg(2).Coords.Circle.center.y, 5.0);
    EXPECT_EQ(f.seg(2).Coords.Circle.end.y, 6.0);
    f.ch().bCoordSizeType = false;
    ASSERT_EQ(f.circle(3, 4, 0, -1, true, 20), 0);
    EXPECT_EQ(f.seg(3).Coords.Circle.center.y, 5.0);
}

TEST(ItpIntake, Circles)
{
    ChannelFixture f({1000.0, 1000.0, 1000.0, 10000.0});
    // End equal to start: a full circle.
    ASSERT_EQ(f.circle(0, 0, 2, 0, false, 5), 0);
    EXPECT_NEAR(f.seg(0).Coords.Circle.angle, 2 * M_PI, 1e-12);
    EXPECT_NEAR(f.seg(0).move.s, 4 * M_PI, 1e-12);
    // Start and end at different radii; no radius at all.
    EXPECT_EQ(f.circle(5, 0, 2, 0, false, 5), MC_ERROR_ITP_CIRCLEERROR);
    EXPECT_EQ(f.circle(0, 0, 0, 0, false, 5), -1);
    EXPECT_EQ(f.used(), 1);

    // A large feed is cut to the centripetal bounds sqrt(sqrt(3/4) a R) (the rest of a left to the
    // tangential acceleration, which is held to a / 2 on the arc) and the cube root of R^2 j.
    struct Case {
        double R, want;
    } cases[] = {{1.0, std::cbrt(1e4)}, {100.0, std::sqrt(std::sqrt(0.75) * 1000.0 * 100.0)}, {0.01, std::cbrt(1e-4 * 1e4)}};
    for (const Case &c : cases) {
        ChannelFixture g({1000.0, 1000.0, 1000.0, 10000.0});
        ASSERT_EQ(g.circle(2 * c.R, 0, c.R, 0, true, 900), 0);
        EXPECT_NEAR(g.seg(0).move.v, c.want, 1e-9) << "radius " << c.R;
        EXPECT_NEAR(g.seg(0).move.s, M_PI * c.R, 1e-9);
        EXPECT_EQ(g.seg(0).move.a, 500.0);
        EXPECT_EQ(g.seg(0).move.d, 500.0);
    }

    // Clockwise seen from +z: a half circle from (0,0) about (1,0) runs through y > 0.
    ChannelFixture h;
    ASSERT_EQ(h.circle(2, 0, 1, 0, true, 5), 0);
    const std::vector<PmCartesian> pts = h.run();
    double top = 0;
    for (const PmCartesian &p : pts) top = std::max(top, p.y);
    EXPECT_NEAR(top, 1.0, 1e-3);
    EXPECT_EQ(pts.back().x, 2.0);
}

TEST(ItpIntake, VelocityFromTheElementOrTheModalFeed)
{
    ChannelFixture f;
    // No velocity anywhere.
    EXPECT_EQ(f.line(10, 0, 0), MC_ERROR_ITP_FEEDVEL_IS_ERROR);
    EXPECT_EQ(f.used(), 0);
    // An element's velocity becomes the modal feed, within every channel axis's maximum.
    ASSERT_EQ(f.line(10, 0, 80), 0);
    EXPECT_EQ(f.seg(0).move.v, 50.0);
    EXPECT_EQ(f.ch().fFeedVel, 50.0);
    ASSERT_EQ(f.line(20, 0, 0), 0);
    EXPECT_EQ(f.seg(1).move.v, 50.0);
    EXPECT_EQ(f.seg(1).move.a, 1000.0);
    EXPECT_EQ(f.seg(1).move.j, 10000.0);
    // A channel axis without a maximum velocity leaves the path none.
    f.para(1).dData[AxisVeloMax] = 0.0;
    EXPECT_EQ(f.line(30, 0, 20), MC_ERROR_ITP_FEEDVEL_IS_ERROR);
    EXPECT_EQ(f.used(), 2);
}

TEST(ItpIntake, RefusedElementsChangeNothing)
{
    // After a line to (1, 0): the path runs in the x-y plane at z 0, so an end point or an arc centre off
    // it is refused (a channel's third axis is never moved by its path); coordinates beyond 1e9 cannot be
    // resolved to the 1e-6 an arc's radii are held to.
    struct Case {
        const char *name;
        bool circle, relative;
        double x, y, z, i, k, vel;
        int want;
    } cases[] = {
        {"line end no number", false, false, kNaN, 0, 0, 0, 0, 20, MC_ERROR_PARAMETER_NOT_CORRECT},
        {"line end infinite", false, false, 5, INFINITY, 0, 0, 0, 20, MC_ERROR_PARAMETER_NOT_CORRECT},
        {"line velocity no number", false, false, 5, 0, 0, 0, 0, kNaN, MC_ERROR_PARAMETER_NOT_CORRECT},
        {"circle centre no number", true, false, 0, 0, 0, kNaN, 0, 20, MC_ERROR_PARAMETER_NOT_CORRECT},
        {"circle end no number", true, false, kNaN, 0, 0, 1, 0, 20, MC_ERROR_PARAMETER_NOT_CORRECT},
        {"line end beyond 1e9", false, false, 2e9, 0, 0, 0, 0, 20, MC_ERROR_PARAMETER_NOT_CORRECT},
        {"relative line end beyond 1e9", false, true, 1e9, 0, 0, 0, 0, 20, MC_ERROR_PARAMETER_NOT_CORRECT},
        {"circle centre offset 1e17", true, false, 1, 0, 0, 1e17, 0, 20, MC_ERROR_PARAMETER_NOT_CORRECT},
        {"line to z 50", false, false, 10, 0, 50, 0, 0, 20, MC_ERROR_ITP_CIRCLEERROR},
        {"relative line up by 1", false, true, 1, 0, 1, 0, 0, 20, MC_ERROR_ITP_CIRCLEERROR},
        {"circle centre at k 10", true, false, 11, 0, 0, 5, 10, 20, MC_ERROR_ITP_CIRCLEERROR},
        {"circle centre at k 1", true, false, 11, 0, 0, 5, 1, 20, MC_ERROR_ITP_CIRCLEERROR},
        {"circle end at z 1", true, false, 11, 0, 1, 5, 0, 20, MC_ERROR_ITP_CIRCLEERROR},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChannelFixture f;
        ASSERT_EQ(f.line(1, 0, 20), 0);
        f.ch().bCoordSizeType = c.relative;
        const MQ_ItpData before = f.seg(0);
        const double feed = f.ch().fFeedVel;
        Itp_Buf_t e = c.circle ? CircleEntry(c.x, c.y, c.i, 0, false, c.vel) : LineEntry(c.x, c.y, c.vel);
        if (c.circle) {
            e.CmdPara.Circle.z = c.z;
            e.CmdPara.Circle.k = c.k;
        } else {
            e.CmdPara.Line.z = c.z;
        }
        EXPECT_EQ(NCI_HandleMoveItp(0, &e), c.want);
        EXPECT_EQ(f.used(), 1);
        EXPECT_EQ(f.seg(0).move.ve, before.move.ve);
        EXPECT_EQ(f.ch().fFeedVel, feed);
    }
}

TEST(ItpIntake, PathWithoutLimitsIsRefused)
{
    // Axes without acceleration, deceleration or jerk (the Start finds no limit), a channel without axes.
    struct Case {
        const char *name;
        AxisLimits limits;
        int axes;
    } cases[] = {
        {"unconfigured axes", AxisLimits::Unconfigured(), 2},
        {"no acceleration", {50, 0, 1000, 1e4}, 2},
        {"no deceleration", {50, 1000, 0, 1e4}, 2},
        {"no jerk", {50, 1000, 1000, 0}, 2},
        {"no channel axes", {50, 1000, 1000, 1e4}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChannelFixture f(c.limits);
        f.hal().Para.ChanPara[0].AxisNum = c.axes;
        f.start();
        f.ch().fFeedVel = 20;  // a feed set by the PLC, whatever the axes allow
        EXPECT_EQ(f.line(10, 0, 0), MC_ERROR_AXIS_CONFIG_ERROR);
        EXPECT_EQ(f.circle(2, 0, 1, 0, false, 0), MC_ERROR_AXIS_CONFIG_ERROR);
        EXPECT_EQ(f.used(), 0);
    }
}

TEST(ItpIntake, SoftLimits)
{
    ChannelFixture f;
    for (int a = 0; a < 2; ++a) {
        f.priv(a).iHomeFlag = 1;
        f.para(a).bData[EnableLimitPos] = f.para(a).bData[EnableLimitNeg] = 1;
        f.para(a).dData[SWLimitPos] = 10;
        f.para(a).dData[SWLimitNeg] = -10;
    }
    EXPECT_EQ(f.line(11, 0, 20), MC_ERROR_WILLEXCEED_SOFTLIMIT_MAXIMUM);
    EXPECT_EQ(f.line(0, -11, 20), MC_ERROR_WILLEXCEED_SOFTLIMIT_MINIMUM);
    // A full circle of radius 6 about (0, 6) reaches y 12.
    EXPECT_EQ(f.circle(0, 0, 0, 6, false, 20), MC_ERROR_WILLEXCEED_SOFTLIMIT_MAXIMUM);
    // Between the same end points inside the limits, the arc's bulge decides: counter-clockwise from
    // (8, -4) about (8, 0) it passes x 12, clockwise x 4.
    f.at(8, -4);
    EXPECT_EQ(f.circle(8, 4, 0, 4, false, 20), MC_ERROR_WILLEXCEED_SOFTLIMIT_MAXIMUM);
    EXPECT_EQ(f.used(), 0);
    EXPECT_EQ(f.circle(8, 4, 0, 4, true, 20), 0);
    // A direction that is not enabled, seen from the axis's set position.
    f.hal().Axis[0].Special[SpecialCmd_Power].Power.EnablePositive = 0;
    EXPECT_EQ(f.line(9, 0, 20), MC_ERROR_POSITIVE_NO_ENABLE);
}

TEST(ItpIntake, ScaraReachAndStartPoint)
{
    ChannelFixture f({50, 1000, 1000, 1e4}, 1);
    f.hal().Para.ChanPara[0].InnerArmLen = 10;
    f.hal().Para.ChanPara[0].OuterArmLen = 10;
    f.start();
    f.at(0, 90);  // joints at 0 and 90 degrees: the point (10, 10)
    PmCartScara coord{};
    NCI_GetSplitAxisCoord(0, &coord);
    EXPECT_NEAR(coord.xyz.x, 10, 1e-12);
    EXPECT_NEAR(coord.xyz.y, 10, 1e-12);
    EXPECT_EQ(coord.hand, 1);
    EXPECT_EQ(f.line(21, 0, 20), MC_ERROR_ITP_AREA_CANNOTARRIVE);
    ASSERT_EQ(f.line(15, 5, 20), 0);
    EXPECT_NEAR(f.seg(0).Coords.Line.start.y, 10, 1e-12);
    EXPECT_EQ(f.ch().hand, 1);  // the joint reference of the channel's first velocities
    EXPECT_EQ(f.ch().fInner_1, 0.0);
    EXPECT_NEAR(f.ch().fOuter_1, M_PI / 2, 1e-12);
    // Exactly at full reach the arms stand stretched: the outer joint's rate grows without bound on the
    // way there, so the element passes the reach check but no velocity keeps the joints within their limits.
    EXPECT_EQ(f.line(20, 0, 20), MC_ERROR_ITP_AREA_CANNOTARRIVE);
}

TEST(ItpIntake, ScaraCornerWhoseBlendArcCrossesTheBaseIsJoinedAtRest)
{
    // A SCARA with arms of 10 from (10, 10) to (-8, a), then a right angle at (a, a) towards (a, -8). With a
    // tolerance of 1 the blend arc at (a, a) runs through the base, where the arms stand folded: no velocity
    // keeps the joints within their limits there. The corner is reached at rest and left from rest, without
    // an arc the path could not run through.
    ChannelFixture f({50, 1000, 1000, 1e4}, 1);
    f.hal().Para.ChanPara[0].InnerArmLen = 10;
    f.hal().Para.ChanPara[0].OuterArmLen = 10;
    f.start();
    f.at(0, 90);
    f.corner(ItpCorner_Circle, 1.0);
    const double a = 1.0 / std::sqrt(2.0);  // the arc's middle lies at the base
    ASSERT_EQ(f.line(-8, a, 20), 0);
    ASSERT_EQ(f.line(a, a, 20), 0);
    ASSERT_EQ(f.line(a, -8, 20), 0);
    f.lookahead();
    ASSERT_EQ(f.used(), 4) << "the first corner blended, the second not";
    const MQ_ItpData &in = f.seg(2), &out = f.seg(3);
    ASSERT_EQ(in.type, MQ_Line);
    EXPECT_EQ(in.Coords.Line.end.x, a);
    EXPECT_EQ(in.Coords.Line.end.y, a);
    EXPECT_EQ(in.move.ve, 0.0);
    ASSERT_EQ(out.type, MQ_Line);
    EXPECT_EQ(out.move.v0, 0.0);
    const std::vector<MQ_ItpData> segs = Segments(f);
    const std::vector<PmCartesian> pts = f.run();
    ExpectOnPath(pts, segs, 20);
    EXPECT_EQ(pts.back().x, a) << "the path runs to its end";
    EXPECT_EQ(pts.back().y, -8.0);
}

TEST(ItpIntake, JoinToTheRunningSegmentStartsFromRest)
{
    // The queue has run down to its only segment when the next element comes: a blend would trim the
    // segment whose old length the planner is running.
    ChannelFixture f;
    f.corner(ItpCorner_Circle, 0.1);
    ASSERT_EQ(f.line(10, 0, 20), 0);
    for (int n = 0; n < 300; ++n) f.step();
    ASSERT_TRUE(f.q().Active);
    ASSERT_EQ(f.used(), 1);
    ASSERT_EQ(f.line(10, 10, 20), 0);
    f.lookahead();
    const std::vector<MQ_ItpData> segs = Segments(f);
    const std::vector<PmCartesian> pts = f.run();
    ExpectOnPath(pts, segs, 20);
    EXPECT_EQ(pts.back().y, 10.0);
    // Joined at rest, the running line untouched.
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[0].Coords.Line.end.x, 10.0);
    EXPECT_EQ(segs[1].move.v0, 0.0);
}

// Largest step the path makes while it runs on the blend arc `arc`.
double LargestStepOn(const std::vector<PmCartesian> &pts, const MQ_ItpData &arc)
{
    double step = 0.0;
    for (size_t n = 1; n < pts.size(); ++n) {
        if (DistFrom(arc, pts[n]) < 1e-9 && DistFrom(arc, pts[n - 1]) < 1e-9) {
            step = std::max(step, Dist(pts[n], pts[n - 1]));
        }
    }
    return step;
}

TEST(ItpIntake, BlendBehindTheRunningSegmentOnlyWhereThePathCanSlowDownForIt)
{
    // Feed 50, tolerance 1, two collinear lines, and a line turning by 150 degrees posted while the first
    // runs. The running line ends at the velocity its plan has; the line behind it, shortened by the blend,
    // must still slow down from there to the arc's velocity.
    struct Case {
        const char *name;
        double second;  // end of the second line
        bool blended;
    } cases[] = {
        {"the shortened line too short to slow down in", 51, false},
        {"the shortened line long enough", 80, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChannelFixture f;
        f.corner(ItpCorner_Circle, 1.0);
        ASSERT_EQ(f.line(50, 0, 50), 0);
        ASSERT_EQ(f.line(c.second, 0, 50), 0);
        f.lookahead();
        for (int n = 0; n < 300; ++n) f.step();
        ASSERT_TRUE(f.q().Active);
        ASSERT_EQ(f.used(), 2);
        const double ex = c.second - 10 * std::cos(30 * M_PI / 180), ey = 10 * std::sin(30 * M_PI / 180);
        ASSERT_EQ(f.line(ex, ey, 50), 0);
        f.lookahead();
        ASSERT_EQ(f.used(), c.blended ? 4 : 3);
        const std::vector<MQ_ItpData> segs = Segments(f);
        const std::vector<PmCartesian> pts = f.run();
        ExpectOnPath(pts, segs, 50);
        EXPECT_EQ(pts.back().x, ex);
        EXPECT_EQ(pts.back().y, ey);
        if (c.blended) {
            // The arc is run within its velocity bound.
            EXPECT_LE(LargestStepOn(pts, segs[2]), segs[2].move.v * kT * (1 + 1e-6));
        } else {
            // The corner is reached at rest, the running line untouched.
            EXPECT_EQ(segs[1].Coords.Line.end.x, c.second);
            EXPECT_EQ(segs[1].move.ve, 0.0);
            EXPECT_EQ(segs[2].move.v0, 0.0);
        }
    }
}

}  // namespace
