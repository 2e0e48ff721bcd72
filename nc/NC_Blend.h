// Corner blend geometry: the circular arc that replaces the corner between two path segments, tangent to
// both and within a tolerance of the corner point. The channel intake blends two straight lines; the
// constructions for a line and an arc, an arc and a line and two arcs find the centre and trims of a blend
// circle tangent to arcs.
#pragma once

#include "nc/PM_Math.h"

// One corner between two segments.
struct PmCornerBlend {
    PmCartesian P;         // corner point
    PmCartesian u1, u2;    // unit direction of the first segment at its end, of the second at its start
    PmCartesian u_tan1, u_tan2;  // the same tangents as the corner classification gives them
    PmCartesian binormal;  // unit normal of the corner's plane, u_tan1 x u_tan2
    PmCartesian normal;    // unit vector from the corner towards the inside of the turn
    double theta_tan;      // half the angle between the segments, (pi - turning angle) / 2
    double phi;            // angle the blend arc turns through, pi - 2 * theta_tan
    double a_n_max;        // normal acceleration allowed in the blend
    double L1, L2;         // how far the blend may reach back along the first and on along the second
    double v_req;          // requested velocity through the corner
    double v_plan;         // planned blend velocity
    double R_plan;         // planned blend radius
    double d_plan;         // distance from the corner point to each tangent point
    double s_arc;          // length of the blend arc
    int convex1, convex2;  // for an arc segment: the blend lies on the convex side of that arc
    double phi1_max, phi2_max;
};

// Result of a construction: the blend arc's end points and centre, and how much to cut from the first and
// second segment (a length for a line, an angle for an arc).
struct BlendPoints3 {
    PmCartesian arc_start;
    PmCartesian arc_end;
    PmCartesian arc_center;
    double trim1;
    double trim2;
};

// binormal = unit(u_tan1 x u_tan2), normal = unit(u_tan2 - u_tan1). 1 when a cross product or a
// normalisation meets a zero vector (parallel tangents; the failed vector is left as it was), else 0.
int Blend_CalculateNormals3(PmCornerBlend *geom);
// Blend radius, velocity, tangent distance and arc length from the tolerance, the reach L1, L2, the
// normal acceleration and the requested velocity. -1 when R_plan < 1e-12 or s_arc < 1e-6 (the fields are
// written in any case), else 0.
int Blend_CalParameters(PmCornerBlend *geom, double tolerance);
// Centre and tangent points of the planned blend between two lines; both trims are d_plan.
int Blend_FindPoints3(BlendPoints3 *points, const PmCornerBlend *geom);
// The blend arc from the points: start, end, centre, axis binormal, then PM_CircleInit.
int Arc_InitFromPoints(const BlendPoints3 *points, const PmCornerBlend *geom, PmCartCircle *arc);
// 1 when ((P - center) . uVec < 0) differs from (reverse_dir != 0), else 0.
int Arc_CheckConvex(const PmCartesian *center, const PmCartesian *P, const PmCartesian *uVec, int reverse_dir);
// The angle at c between the directions to a and to b.
double findTrimAngle(const PmCartesian *a, const PmCartesian *b, const PmCartesian *c);
// Blend circle of radius R_plan between a line and the arc `circle` that follows it (line then arc), and
// the mirror for an arc followed by a line, and for two arcs: arc_center and both trims are written. 0 when
// a circle passing within the tolerance of the corner exists, else -1.
int Blend_LineArcPostProcess(BlendPoints3 *points, const PmCornerBlend *geom, const PmCartCircle *circle,
                             double tolerance);
int Blend_ArcLinePostProcess(BlendPoints3 *points, const PmCornerBlend *geom, const PmCartCircle *circle,
                             double tolerance);
int Blend_ArcArcPostProcess(BlendPoints3 *points, const PmCornerBlend *geom, const PmCartCircle *circle1,
                            const PmCartCircle *circle2, double tolerance);
