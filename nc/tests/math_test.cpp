/*
 * Pins the results of the scalar, vector, line, circle and arm-angle helpers, above all at edge
 * inputs: zero, NaN, degenerate geometry and refused calls. A line or circle first gets its ends,
 * then an init call derives length, angle or radius from them, and after that it can be evaluated,
 * stretched or boxed. makeArc does this for arcs in the XY plane, and sampledRange walks such an
 * arc to give a second box to compare with PM_GetCircleRange.
 */
#include "nc/PM_Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;

double deg(double d) { return d * kPi / 180.0; }

TEST(PmScalar, MinNonzeroTreatsZeroAsNoLimit)
{
    struct Case { double a, b, expected; };
    // A zero drops out, and the rest compare by signed value, not magnitude: 2 and -4 give -4.
    // Zero comes back when both are zero.
    const Case cases[] = {{0, 5, 5}, {5, 0, 5}, {0, 0, 0}, {-1, 0, -1}, {3, 2, 2}, {2, -4, -4}};
    for (const Case &c : cases) {
        EXPECT_EQ(PM_Min_Nonzero(c.a, c.b), c.expected) << c.a << ", " << c.b;
    }
    EXPECT_EQ(PM_Min3_Nonzero(0, 7, 3), 3);
    EXPECT_EQ(NC_ThreeMin(0, 0, 3), 3);
    EXPECT_EQ(PM_Min4_Nonzero(0, 9, 0, 4), 4);
    EXPECT_EQ(PM_Min4_Nonzero(0, 0, 0, 0), 0);
}

TEST(PmScalar, LimitsAndExtremes)
{
    EXPECT_EQ(PM_Limit(0, -1, 10), 0);
    EXPECT_EQ(PM_Limit(0, 5, 10), 5);
    EXPECT_EQ(PM_Limit(0, 11, 10), 10);
    EXPECT_EQ(saturate(7, 5), 5);
    EXPECT_EQ(saturate(-7, 5), -5);
    EXPECT_EQ(saturate(3, 5), 3);
    const double v[] = {3, -8, 12, 0};
    EXPECT_EQ(PM_Maxs(v, 4), 12);
    EXPECT_EQ(PM_Mins(v, 4), -8);
    EXPECT_EQ(PM_Sum(v, 4), 7);
    // With a count of 0 the results are -1e20 and 1e20, which a caller must not take for data.
    EXPECT_EQ(PM_Maxs(v, 0), -1e20);
    EXPECT_EQ(PM_Mins(v, 0), 1e20);
    EXPECT_EQ(PM_Sum(v, -1), 0);
    EXPECT_EQ(PM_Sign(-3), -1);
    EXPECT_EQ(PM_Sign(0.0), 0);
    EXPECT_EQ(PM_Sign(NAN), -1);
    EXPECT_EQ(PM_Sqrt(-4), 0);
    EXPECT_DOUBLE_EQ(PM_Sqrt3(27), 3);
}

TEST(PmScalar, FloorAndFmodKeepTheSignOfX)
{
    // Unlike std::floor, a whole negative input drops by one more: -2.0 gives -3, the same as
    // -2.5.
    EXPECT_EQ(PM_floor(-2.0), -3);
    EXPECT_EQ(PM_floor(-2.5), -3);
    EXPECT_EQ(PM_floor(2.5), 2);
    EXPECT_EQ(PM_floor(-0.0), -1);

    struct Case { double x, y, expected; };
    // The remainder takes the sign of x and ignores that of y: -725 leaves -5, and 370 by -360
    // leaves 10. A zero y gives 0, where std::fmod would give NaN.
    const Case cases[] = {
        {-360, 360, 0}, {5, 0, 0}, {-725, 360, -5}, {-370, 360, -10}, {370, 360, 10}, {720, 360, 0},
        {370, -360, 10}, {-370, -360, -10}, {0, 360, 0}, {-0.0, 360, 0}, {10.5, 4, 2.5},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(PM_fmod(c.x, c.y), c.expected, 1e-9) << c.x << " mod " << c.y;
    }
}

TEST(PmScalar, RoundingAndCounterWrap)
{
    struct Case { double data; int expected; };
    // Halves go towards positive infinity: -2.5 gives -2, where std::round would give -3.
    const Case cases[] = {{-2.5, -2}, {2.5, 3}, {-1.6, -2}, {-2.4, -2}, {-0.5, 0}, {1.49, 1}, {0.0, 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(PM_RoundOffByForce(c.data), c.expected) << c.data;
    }
    EXPECT_EQ(PM_OverFlow(4294967295LL), -1);
    EXPECT_EQ(PM_OverFlow(2147483648LL), -2147483648LL);
    EXPECT_EQ(PM_OverFlow(-2147483649LL), 2147483647LL);
    EXPECT_EQ(PM_OverFlow(4294967296LL + 5), 5);

    char buf[8];
    EXPECT_EQ(PM_Strcpy(buf, "abc"), buf);
    EXPECT_STREQ(buf, "abc");
}

TEST(PmVector, DegenerateVectorsAreRefused)
{
    PmCartesian a{1, 2, 3};
    const PmCartesian b{4, 5, 6};
    // The output may not be the first input: the call is refused and a keeps its values, which the
    // next cross product uses.
    EXPECT_EQ(PM_CartCartCross(&a, &b, &a), -1);
    EXPECT_EQ(a.x, 1);
    EXPECT_EQ(a.y, 2);
    EXPECT_EQ(a.z, 3);

    PmCartesian out;
    ASSERT_EQ(PM_CartCartCross(&a, &b, &out), 0);
    EXPECT_EQ(out.x, -3);
    EXPECT_EQ(out.y, 6);
    EXPECT_EQ(out.z, -3);

    PmCartesian zero{0, 0, 0};
    EXPECT_EQ(PM_CartUnitEq(&zero), -1);
    EXPECT_EQ(zero.x, 0);

    double angle = 5;
    EXPECT_EQ(PM_CartCartAngle(&zero, &b, &angle), -1);
    EXPECT_EQ(angle, 0);
    const PmCartesian ex{2, 0, 0};
    const PmCartesian ey{0, 3, 0};
    EXPECT_EQ(PM_CartCartAngle(&ex, &ey, &angle), 0);
    EXPECT_DOUBLE_EQ(angle, kPi / 2);

    PmCartesian proj;
    const PmCartesian p{3, 4, 0};
    PM_CartCartProj(&p, &ex, &proj);
    EXPECT_DOUBLE_EQ(proj.x, 3);
    EXPECT_EQ(proj.y, 0);

    PmCartesian same{1, -2, 2};
    EXPECT_EQ(PM_CartScalMult(&same, 2, &same), 0);
    EXPECT_EQ(same.y, -4);
    double mag;
    PM_CartMag(&same, &mag);
    EXPECT_DOUBLE_EQ(mag, 6);
}

TEST(PmLine, InitPointAndStretch)
{
    PmCartLine line{};
    line.start = {1, 1, 0};
    line.end = {4, 5, 0};
    PM_CartLineInit(&line);
    EXPECT_DOUBLE_EQ(line.tmag, 5);
    EXPECT_EQ(line.tmag_zero, 0);
    PmCartesian p;
    // The argument is a distance from the start, not a fraction: the direction is (0.6, 0.8), so
    // 2.5 along it from (1, 1) is (2.5, 3).
    PM_CartLinePoint(&line, 2.5, &p);
    EXPECT_DOUBLE_EQ(p.x, 2.5);
    EXPECT_DOUBLE_EQ(p.y, 3);

    PmCartLine before = line;
    EXPECT_EQ(PM_CartLineStretch(&line, 0.0, 0), -1);
    EXPECT_EQ(std::memcmp(&before, &line, sizeof line), 0);
    EXPECT_EQ(PM_CartLineStretch(nullptr, 1.0, 0), -1);

    ASSERT_EQ(PM_CartLineStretch(&line, 10, 1), 0);  // keeps the end, moves the start back
    EXPECT_DOUBLE_EQ(line.start.x, -2);
    EXPECT_DOUBLE_EQ(line.start.y, -3);
    EXPECT_EQ(line.end.x, 4);
    EXPECT_EQ(line.tmag, 10);

    PmCartLine dot{};
    dot.start = {1, 1, 1};
    // A length of 0.00005 counts as zero. With no direction to follow, the point at distance 3 is
    // the end itself, and stretching is refused.
    dot.end = {1, 1, 1.00005};
    PM_CartLineInit(&dot);
    EXPECT_EQ(dot.tmag_zero, 1);
    PM_CartLinePoint(&dot, 3, &p);
    EXPECT_EQ(p.z, 1.00005);
    EXPECT_EQ(PM_CartLineStretch(&dot, 1, 0), -1);
}

// Builds an arc in the XY plane from a start angle and a sweep in degrees. The normal and turn
// both change with the direction, and PM_CircleInit must come last, since it derives radius, angle
// and arc length from the fields set here.
PmCartCircle makeArc(double cx, double cy, double r, double startDeg, double sweepDeg, bool clockwise)
{
    PmCartCircle c{};
    const double a0 = deg(startDeg);
    const double a1 = clockwise ? a0 - deg(sweepDeg) : a0 + deg(sweepDeg);
    c.center = {cx, cy, 0};
    c.start = {cx + r * std::cos(a0), cy + r * std::sin(a0), 0};
    c.end = {cx + r * std::cos(a1), cy + r * std::sin(a1), 0};
    c.normal = {0, 0, clockwise ? -1.0 : 1.0};
    c.turn = clockwise ? -1 : 0;
    PM_CircleInit(&c);
    return c;
}

TEST(PmCircle, InitSweepFollowsTheNormal)
{
    PmCartCircle full{};
    full.center = {0, 0, 0};
    full.start = full.end = {2, 0, 0};
    full.normal = {0, 0, 1};
    PM_CircleInit(&full);
    EXPECT_DOUBLE_EQ(full.angle, 2 * kPi);
    EXPECT_DOUBLE_EQ(full.arc_length, 4 * kPi);

    PmCartCircle ccw{};
    ccw.center = {0, 0, 0};
    ccw.start = {1, 0, 0};
    ccw.end = {0, 1, 0};
    ccw.normal = {0, 0, 1};
    // Copied before PM_CircleInit, so the two differ in their normal alone: the same ends give a
    // quarter turn one way and three quarters the other.
    PmCartCircle cw = ccw;
    cw.normal = {0, 0, -1};
    PM_CircleInit(&ccw);
    PM_CircleInit(&cw);
    EXPECT_NEAR(ccw.angle, kPi / 2, 1e-12);
    EXPECT_NEAR(cw.angle, 3 * kPi / 2, 1e-12);
    EXPECT_DOUBLE_EQ(ccw.radius, 1);

    PmCartesian p;
    PM_CirclePoint(&cw, kPi / 2, &p);  // a quarter clockwise from (1, 0)
    EXPECT_NEAR(p.x, 0, 1e-12);
    EXPECT_NEAR(p.y, -1, 1e-12);
}

TEST(PmCircle, StretchMovesOneEnd)
{
    PmCartCircle c = makeArc(1, 1, 2, 0, 180, false);
    PmCartCircle before = c;
    EXPECT_EQ(PM_CircleStretch(&c, 0.0, 0), -1);
    EXPECT_EQ(std::memcmp(&before, &c, sizeof c), 0);

    // The angle is the new total sweep. Flag 0 keeps the start at (3, 1), so the end comes back
    // from (-1, 1) to (1, 3).
    ASSERT_EQ(PM_CircleStretch(&c, kPi / 2, 0), 0);
    EXPECT_NEAR(c.end.x, 1, 1e-12);
    EXPECT_NEAR(c.end.y, 3, 1e-12);
    EXPECT_DOUBLE_EQ(c.arc_length, kPi);

    c = makeArc(1, 1, 2, 0, 180, false);
    ASSERT_EQ(PM_CircleStretch(&c, kPi / 2, 1), 0);  // keeps the end at (-1, 1)
    EXPECT_NEAR(c.start.x, 1, 1e-12);
    EXPECT_NEAR(c.start.y, 3, 1e-12);
    // Both vectors must follow the moved start: rTan runs from the center to it, (1, 3) - (1, 1) =
    // (0, 2), and rPerp is rTan turned a quarter about the normal.
    EXPECT_NEAR(c.rTan.y, 2, 1e-12);
    EXPECT_NEAR(c.rPerp.x, -2, 1e-12);
    EXPECT_NEAR(c.end.x, -1, 1e-12);
    EXPECT_DOUBLE_EQ(c.radius, 2);
}

TEST(PmCircle, CheckComparesRadii)
{
    const PmCartesian o{0, 0, 0};
    const PmCartesian a{1, 0, 0};
    const PmCartesian b{0, 1, 0};
    const PmCartesian far{0, 1.001, 0};
    EXPECT_EQ(PM_CircleCheck(&a, &b, &o), 0);
    EXPECT_EQ(PM_CircleCheck(&a, &far, &o), -1);
    EXPECT_EQ(PM_CircleCheck(&o, &o, &o), 1);
}

TEST(PmCircleRange, ClockwiseArcOverThreeAxes)
{
    // Runs from 10 down to -190 degrees through 0, -90 and -180, so three sides are axis points: 3
    // + 10, -2 - 10 and 3 - 10. The top is at the ends, -2 + 10 * sin(10 degrees) = -0.264.
    const PmCartCircle c = makeArc(3, -2, 10, 10, 200, true);
    const PmCircleRange r = PM_GetCircleRange(&c);
    EXPECT_NEAR(r.xMax, 13, 1e-9);
    EXPECT_NEAR(r.xMin, -7, 1e-9);
    EXPECT_NEAR(r.yMax, -0.264, 1e-3);
    EXPECT_NEAR(r.yMin, -12, 1e-9);
}

// Box of the arc found by walking along it.
PmCircleRange sampledRange(const PmCartCircle &c)
{
    PmCircleRange r{-1e300, 1e300, -1e300, 1e300};
    const int n = 20000;
    for (int i = 0; i <= n; ++i) {
        PmCartesian p;
        PM_CirclePoint(&c, c.angle * i / n, &p);
        r.xMax = std::fmax(r.xMax, p.x);
        r.xMin = std::fmin(r.xMin, p.x);
        r.yMax = std::fmax(r.yMax, p.y);
        r.yMin = std::fmin(r.yMin, p.y);
    }
    return r;
}

TEST(PmCircleRange, MatchesSampledArcInEveryQuadrantCase)
{
    // Start angles on and between the axes, sweeps short of, onto and beyond each quarter, both directions:
    // covers same-side, crossing, opposite-quadrant and half-turn arcs.
    const double starts[] = {0, 10, 45, 90, 100, 170, 180, 200, 260, 270, 300, 350};
    const double sweeps[] = {10, 60, 90, 100, 150, 180, 190, 250, 270, 300, 350, 360};
    for (double s : starts) {
        for (double w : sweeps) {
            for (bool cw : {false, true}) {
                const PmCartCircle c = makeArc(-4, 7, 3, s, w, cw);
                SCOPED_TRACE(testing::Message() << "start " << s << " sweep " << w << (cw ? " cw" : " ccw"));
                const PmCircleRange got = PM_GetCircleRange(&c);
                const PmCircleRange want = sampledRange(c);
                // Sampling misses an extreme by half a step at most: for a full turn pi / 20000 =
                // 1.6e-4 rad, so 3 * (1 - cos(1.6e-4)), about 4e-8. Fewer samples or a larger
                // radius would eat into this margin.
                const double tol = 1e-6;
                EXPECT_NEAR(got.xMax, want.xMax, tol);
                EXPECT_NEAR(got.xMin, want.xMin, tol);
                EXPECT_NEAR(got.yMax, want.yMax, tol);
                EXPECT_NEAR(got.yMin, want.yMin, tol);
            }
        }
    }
}

TEST(PmScara, ArmConfigurationAndAngleHelpers)
{
    struct Case { double outer; int hand; };
    // The hand is the sign of the angle once wrapped to within half a turn: pi + 0.1 becomes -pi +
    // 0.1 and gives -1. Just below zero, -1e-7 still counts as zero and gives 1.
    const Case cases[] = {{0.5, 1}, {kPi + 0.1, -1}, {-0.5, -1}, {-kPi - 0.1, 1}, {0.0, 1}, {-1e-7, 1}};
    for (const Case &c : cases) {
        EXPECT_EQ(PM_ScaraHandCoord(c.outer), c.hand) << c.outer;
    }
    EXPECT_FALSE(PM_CheckHandChange(0.1, -0.1));
    EXPECT_TRUE(PM_CheckHandChange(deg(100), 0));
    // The difference takes the short way round: 170 - (-170) = 340 degrees becomes -20.
    EXPECT_NEAR(PM_SubPiBoundary(deg(170), deg(-170)), deg(-20), 1e-12);
    EXPECT_NEAR(PM_SubPiBoundary(deg(-170), deg(170)), deg(20), 1e-12);
    EXPECT_NEAR(PM_SubPiBoundary(deg(30), deg(10)), deg(20), 1e-12);
}

} // namespace
