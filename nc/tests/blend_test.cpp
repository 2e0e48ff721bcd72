#include <gtest/gtest.h>

#include <cmath>

#include "nc/NC_Blend.h"

namespace {

PmCartesian P(double x, double y, double z = 0.0) { return PmCartesian{x, y, z}; }

double Dist(PmCartesian a, PmCartesian b) { return std::hypot(std::hypot(a.x - b.x, a.y - b.y), a.z - b.z); }

// The corner at P between a first direction u1 and a second u2, as the channel sets it up: lines of
// length len1, len2, acceleration 1000 for both, requested velocity v_req.
PmCornerBlend Corner(PmCartesian p, PmCartesian u1, PmCartesian u2, double len1, double len2, double v_req)
{
    PmCornerBlend g{};
    g.P = p;
    g.u1 = g.u_tan1 = u1;
    g.u2 = g.u_tan2 = u2;
    const double alpha = std::acos(u1.x * u2.x + u1.y * u2.y + u1.z * u2.z);
    g.theta_tan = (M_PI - alpha) / 2.0;
    g.phi = M_PI - 2.0 * g.theta_tan;
    g.L1 = len1 / 2.0;
    g.L2 = len2 / 2.0;
    g.a_n_max = 1000.0 * std::sqrt(0.75);
    g.v_req = v_req;
    EXPECT_EQ(Blend_CalculateNormals3(&g), 0);
    return g;
}

TEST(Blend, RightAngleBetweenLongLinesPassesAtTheTolerance)
{
    PmCornerBlend g = Corner(P(10, 0), P(1, 0), P(0, 1), 10, 10, 1000);
    ASSERT_EQ(Blend_CalParameters(&g, 0.1), 0);
    const double d_tol = 0.1 / (std::sqrt(2.0) - 1.0);  // 0.2414
    EXPECT_NEAR(g.R_plan, d_tol, 1e-12);
    EXPECT_NEAR(g.d_plan, d_tol, 1e-12);
    EXPECT_NEAR(g.s_arc, M_PI / 2 * d_tol, 1e-12);
    EXPECT_NEAR(g.s_arc, 0.3792, 1e-4);
    EXPECT_NEAR(g.v_plan, std::sqrt(g.a_n_max * d_tol), 1e-9);

    BlendPoints3 pts{};
    Blend_FindPoints3(&pts, &g);
    EXPECT_NEAR(pts.arc_start.x, 10 - d_tol, 1e-12);
    EXPECT_NEAR(pts.arc_start.y, 0, 1e-12);
    EXPECT_NEAR(pts.arc_end.x, 10, 1e-12);
    EXPECT_NEAR(pts.arc_end.y, d_tol, 1e-12);
    EXPECT_EQ(pts.trim1, g.d_plan);
    EXPECT_EQ(pts.trim2, g.d_plan);

    PmCartCircle arc{};
    Arc_InitFromPoints(&pts, &g, &arc);
    EXPECT_NEAR(arc.radius, d_tol, 1e-12);
    EXPECT_NEAR(arc.angle, M_PI / 2, 1e-12);
    EXPECT_NEAR(arc.arc_length, g.s_arc, 1e-12);
    PmCartesian mid;
    PM_CirclePoint(&arc, arc.angle / 2, &mid);
    EXPECT_NEAR(Dist(mid, g.P), 0.1, 1e-12);  // the arc's midpoint is the point nearest the corner
}

// Any corner angle and orientation: the arc is tangent to both lines at its ends, turns the way the path
// turns, and passes the corner at the tolerance.
TEST(Blend, ArcIsTangentToBothLinesForEveryTurn)
{
    const double turns[] = {0.35, 0.8, M_PI / 2, 2.0, 2.8};
    for (double turn : turns) {
        for (double sign : {1.0, -1.0}) {
            SCOPED_TRACE(testing::Message() << "turn " << turn * sign);
            const PmCartesian u1 = P(std::cos(0.3), std::sin(0.3));
            const PmCartesian u2 = P(std::cos(0.3 + sign * turn), std::sin(0.3 + sign * turn));
            PmCornerBlend g = Corner(P(1, 2), u1, u2, 50, 50, 1e6);
            ASSERT_EQ(Blend_CalParameters(&g, 0.05), 0);
            BlendPoints3 pts{};
            Blend_FindPoints3(&pts, &g);
            PmCartCircle arc{};
            Arc_InitFromPoints(&pts, &g, &arc);
            EXPECT_NEAR(arc.radius, g.R_plan, 1e-9);
            EXPECT_NEAR(Dist(pts.arc_end, pts.arc_center), g.R_plan, 1e-9);
            EXPECT_NEAR(arc.angle, turn, 1e-9);  // it turns through the turning angle, not the rest
            // Tangent at the start along u1, at the end along u2.
            const PmCartesian t0 = arc.rPerp;
            EXPECT_NEAR((t0.x * u1.x + t0.y * u1.y) / arc.radius, 1.0, 1e-9);
            PmCartesian before_end;
            PM_CirclePoint(&arc, arc.angle - 1e-6, &before_end);
            EXPECT_NEAR(((pts.arc_end.x - before_end.x) * u2.x + (pts.arc_end.y - before_end.y) * u2.y) /
                            Dist(pts.arc_end, before_end),
                        1.0, 1e-6);
            PmCartesian mid;
            PM_CirclePoint(&arc, arc.angle / 2, &mid);
            EXPECT_NEAR(Dist(mid, g.P), 0.05, 1e-9);
        }
    }
}

TEST(Blend, ShortLinesLimitTheBlendToTheirMidpoints)
{
    PmCornerBlend g = Corner(P(0.2, 0), P(1, 0), P(0, 1), 0.2, 0.2, 1000);
    ASSERT_EQ(Blend_CalParameters(&g, 1.0), 0);
    EXPECT_NEAR(g.d_plan, 0.1, 1e-12);  // L1 = L2 = 0.1 instead of the tolerance's 2.414
    EXPECT_NEAR(g.R_plan, 0.1, 1e-12);
    BlendPoints3 pts{};
    Blend_FindPoints3(&pts, &g);
    EXPECT_NEAR(pts.arc_start.x, 0.1, 1e-12);
    EXPECT_NEAR(pts.arc_end.y, 0.1, 1e-12);
}

TEST(Blend, SlowRequestedVelocityKeepsTheGeometricRadius)
{
    // The planned radius never shrinks below the geometric one for a slow path.
    PmCornerBlend g = Corner(P(0, 0), P(1, 0), P(0, 1), 10, 10, 1.0);
    ASSERT_EQ(Blend_CalParameters(&g, 0.1), 0);
    EXPECT_EQ(g.v_plan, 1.0);
    EXPECT_NEAR(g.R_plan, 0.1 / (std::sqrt(2.0) - 1.0), 1e-12);
}

TEST(Blend, DegenerateCorners)
{
    // Parallel tangents: no plane, 1, and the binormal is left as it was.
    PmCornerBlend g{};
    g.u_tan1 = g.u_tan2 = P(1, 0);
    g.binormal = P(7, 8, 9);
    EXPECT_EQ(Blend_CalculateNormals3(&g), 1);
    EXPECT_EQ(g.binormal.x, 7);
    EXPECT_EQ(g.binormal.z, 9);
    // A tolerance of 0 leaves no arc.
    PmCornerBlend h = Corner(P(0, 0), P(1, 0), P(0, 1), 10, 10, 100);
    EXPECT_EQ(Blend_CalParameters(&h, 0.0), -1);
    EXPECT_EQ(h.R_plan, 0.0);
}

TEST(Blend, ConvexSideAndTrimAngle)
{
    struct Case {
        PmCartesian center, p, u;
        int reverse, want;
    } cases[] = {
        {P(0, 0), P(1, 0), P(1, 0), 0, 0},   // corner ahead of the centre along u
        {P(0, 0), P(1, 0), P(-1, 0), 0, 1},  // behind
        {P(0, 0), P(1, 0), P(1, 0), 1, 1},   // reversed direction flips the answer
        {P(0, 0), P(1, 0), P(-1, 0), 1, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Arc_CheckConvex(&c.center, &c.p, &c.u, c.reverse), c.want);
    }
    const PmCartesian c = P(1, 1), a = P(3, 1), b = P(1, 4);
    EXPECT_NEAR(findTrimAngle(&a, &b, &c), M_PI / 2, 1e-12);
    EXPECT_NEAR(findTrimAngle(&a, &a, &c), 0.0, 1e-12);
}

PmCartCircle Circle(PmCartesian start, PmCartesian end, PmCartesian center, double nz)
{
    PmCartCircle c{};
    c.start = start;
    c.end = end;
    c.center = center;
    c.normal = P(0, 0, nz);
    PM_CircleInit(&c);
    return c;
}

// Distance of point q from the line through p along u.
double LineDist(PmCartesian q, PmCartesian p, PmCartesian u)
{
    const double dx = q.x - p.x, dy = q.y - p.y;
    return std::fabs(dx * u.y - dy * u.x);
}

TEST(Blend, LineArcAndArcLineCirclesTouchBothSegments)
{
    // A line along +x into the corner (0, 0), then a clockwise arc of radius 5 about (5, 0) leaving
    // along +y: a left turn, whose blend lies outside the arc's circle.
    const PmCartCircle arc = Circle(P(0, 0), P(5, 5), P(5, 0), -1.0);
    PmCornerBlend g{};
    g.P = P(0, 0);
    g.u1 = g.u_tan1 = P(1, 0);
    g.u2 = g.u_tan2 = P(0, 1);  // the arc's start tangent
    ASSERT_EQ(Blend_CalculateNormals3(&g), 0);
    g.R_plan = 0.5;
    g.convex2 = 0;
    BlendPoints3 pts{};
    ASSERT_EQ(Blend_LineArcPostProcess(&pts, &g, &arc, 1.0), 0);
    const PmCartesian Q = pts.arc_center;
    EXPECT_NEAR(LineDist(Q, g.P, g.u1), g.R_plan, 1e-9);  // tangent to the line
    const double d_arc = Dist(Q, arc.center);
    EXPECT_NEAR(std::fabs(d_arc - arc.radius), g.R_plan, 1e-9);  // tangent to the arc
    EXPECT_NEAR(pts.trim1, g.P.x - Q.x, 1e-9);  // the line is cut back to below the centre
    EXPECT_NEAR(pts.trim2, findTrimAngle(&g.P, &Q, &arc.center), 1e-15);
    // A tolerance the circle cannot keep.
    EXPECT_EQ(Blend_LineArcPostProcess(&pts, &g, &arc, 1e-3), -1);

    // The mirror: the arc ends at the corner, a line leaves it.
    const PmCartCircle arc1 = Circle(P(-5, 5), P(0, 0), P(-5, 0), -1.0);  // clockwise, arrives along -y
    PmCornerBlend h{};
    h.P = P(0, 0);
    h.u1 = h.u_tan1 = P(0, -1);
    h.u2 = h.u_tan2 = P(1, 0);
    ASSERT_EQ(Blend_CalculateNormals3(&h), 0);
    h.R_plan = 0.5;
    h.convex1 = 0;
    ASSERT_EQ(Blend_ArcLinePostProcess(&pts, &h, &arc1, 1.0), 0);
    EXPECT_NEAR(LineDist(pts.arc_center, h.P, h.u2), h.R_plan, 1e-9);
    EXPECT_NEAR(std::fabs(Dist(pts.arc_center, arc1.center) - arc1.radius), h.R_plan, 1e-9);
    EXPECT_NEAR(pts.trim2, pts.arc_center.x - h.P.x, 1e-9);
}

TEST(Blend, ArcArcCircleTouchesBothArcs)
{
    // Two arcs of radius 4 meeting at the origin: the first arrives along -y, the second leaves along +x.
    const PmCartCircle c1 = Circle(P(-4, 4), P(0, 0), P(-4, 0), -1.0);
    const PmCartCircle c2 = Circle(P(0, 0), P(4, -4), P(0, -4), -1.0);
    PmCornerBlend g{};
    g.P = P(0, 0);
    g.u1 = g.u_tan1 = P(0, -1);
    g.u2 = g.u_tan2 = P(1, 0);
    ASSERT_EQ(Blend_CalculateNormals3(&g), 0);
    g.R_plan = 0.5;
    BlendPoints3 pts{};
    ASSERT_EQ(Blend_ArcArcPostProcess(&pts, &g, &c1, &c2, 1.0), 0);
    const PmCartesian Q = pts.arc_center;
    EXPECT_NEAR(Dist(Q, c1.center), c1.radius + g.R_plan, 1e-9);
    EXPECT_NEAR(Dist(Q, c2.center), c2.radius + g.R_plan, 1e-9);
    EXPECT_NEAR(Q.x, Q.y, 1e-9);  // of the two circles touching both, the one inside the corner
    EXPECT_GT(Q.x, 0.0);
    EXPECT_NEAR(pts.trim1, pts.trim2, 1e-12);
    EXPECT_NEAR(pts.trim1, findTrimAngle(&g.P, &Q, &c1.center), 1e-15);
    EXPECT_EQ(Blend_ArcArcPostProcess(&pts, &g, &c1, &c2, 1e-3), -1);
    // Concentric arcs have no centre line.
    EXPECT_EQ(Blend_ArcArcPostProcess(&pts, &g, &c1, &c1, 1.0), -1);
}

}  // namespace
